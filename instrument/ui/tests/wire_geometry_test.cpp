/*
 * Checks where wires attach, how their cables look and react to the pointer, and how meters show
 * modulation, against numbers worked out by hand. The tests follow a wire's path: rectangles for
 * jacks and docks come first, attach turns a pair of them into two end points, and ink turns those
 * points into a dot, a curve and a head. Painting and hit testing are then checked on such cables.
 * The meter tests take a second path, from a source's level through the summed push on a dock to
 * the painted lines. Tests that paint set the theme scale first, because the painting calls take
 * no scale argument.
 */
#include "instrument/ui/wires/wire_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/wires/wire_ink.h"
#include "instrument/ui/wires/wire_meters.h"
#include "instrument/ui/wires/wire_rules.h"

namespace dobrix::wires {
namespace {

using varne::Color32;
using varne::PaintOp;
using varne::Point;
using varne::Rect;

// With the origin at zero and scale 1, expected rectangles can be written as plain design
// coordinates.
constexpr Point kWireOrigin{0, 0};

// Fields not named here keep their ModSlot defaults. The default wire of 0 is a valid value:
// color_of then picks the colour from the row.
ModSlot wire_slot(ModSource source, ModDest dest, std::int32_t amount = 0, std::uint8_t wire = 0) {
  ModSlot slot;
  slot.source = source;
  slot.dest = dest;
  slot.amount = amount;
  slot.wire = wire;
  return slot;
}

const ModSource kLfo1 = ModSource::of(ModSourceKind::Lfo, 0);
const ModDest kPitch1 = ModDest::of(ModDestKind::OscPitch, 0);

// The tolerance of 0.001 points absorbs float rounding; a difference worth seeing on screen is far
// larger.
void expect_point(Point got, Point want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

// A wire number picks the colour by itself, and wire 0 falls back to the row plus one. Numbers
// past 32 start over: wire 33 looks like wire 1, and row 35 without a number gives 36, which looks
// like 4.
TEST(WireGeometry, Colours) {
  struct Case {
    std::size_t row;
    std::uint8_t wire;
    Color32 want;
  };
  // Eight numbers turn the hue by a quarter: wires 1, 9, 17 and 25 sit at 0, 90, 180 and 270
  // degrees, so 32 numbers go once around the circle.
  const std::vector<Case> cases = {
      {0, 1, Color32::rgb(0xF1, 0x55, 0x55)},
      {0, 9, Color32::rgb(0xA3, 0xF1, 0x55)},
      {0, 17, Color32::rgb(0x55, 0xF1, 0xF1)},
      {0, 25, Color32::rgb(0xA3, 0x55, 0xF1)},
      {7, 33, color_of(0, 1)},
      {3, 0, color_of(0, 4)},
      {35, 0, color_of(0, 4)},
  };
  for (const Case& c : cases) {
    // Without the int conversion the uint8_t would print as a character in the failure message.
    EXPECT_EQ(color_of(c.row, c.wire), c.want) << "row " << c.row << " wire " << int(c.wire);
  }
}

TEST(WireGeometry, DocksAndJacks) {
  Sound sound = Sound::blank(0);
  std::vector<Target> docks = targets(sound, 0, kWireOrigin, 1.0f);
  // The indices below depend on the order in which targets lists the docks, so a dock added or
  // moved shifts all that follow it.
  ASSERT_EQ(docks.size(), 102u);
  EXPECT_EQ(docks[0].rect, (Rect{198, 132, 294, 158}));
  EXPECT_TRUE(docks[0].dest.eq(kPitch1));
  // Oscillator 2 starts after the eleven docks of oscillator 1; its FM rows sit 37 apart.
  EXPECT_TRUE(docks[11].dest.eq(ModDest::of(ModDestKind::OscPitch, 1)));
  EXPECT_EQ(docks[13].rect, (Rect{628, 165, 712, 191}));
  // Filter frequencies are wider than the other fields.
  EXPECT_EQ(docks[44].rect.width(), 108.0f);
  EXPECT_TRUE(docks[94].edge);
  // Matrix rows sit 36 apart: row 2's amount field starts at y 870, so row 3's starts at 906.
  EXPECT_EQ(docks[101].rect, (Rect{444, 906, 528, 932}));
  EXPECT_TRUE(docks[101].dest.eq(ModDest::of(ModDestKind::ModAmount, 3)));

  // A chain of 0 on the second filter takes away exactly one dock, its pan, and looking that dock
  // up then gives no rectangle.
  sound.filters[1].chain = 0;
  docks = targets(sound, 0, kWireOrigin, 1.0f);
  EXPECT_EQ(docks.size(), 101u);
  EXPECT_FALSE(dock_rect(ModDest::of(ModDestKind::FilterPan, 1), docks, kWireOrigin, 1.0f));
  // The scroll is kept to the rows that exist.
  docks = targets(sound, 40, kWireOrigin, 1.0f);
  // A scroll of 40 is past the end of the 32 rows, so the list still ends at the last one, row 31.
  EXPECT_TRUE(docks.back().dest.eq(ModDest::of(ModDestKind::ModAmount, 31)));

  // An origin other than zero together with a scale other than 1 shows that only the design
  // coordinate is scaled: the first plate starts at 10 + 2 × 774 = 1558, not at 2 × (10 + 774) =
  // 1568.
  const std::array<Jack, kJacks> js = jacks({10, 20}, 2.0f);
  // LFO 1's row number reaches 8 left and 24 right of its plate, the preview is its own plate.
  EXPECT_EQ(js[0].plate, (Rect{10 + 2 * 774, 20 + 2 * 354, 10 + 2 * 790, 20 + 2 * 380}));
  EXPECT_EQ(js[0].hit, (Rect{10 + 2 * 766, 20 + 2 * 354, 10 + 2 * 798, 20 + 2 * 380}));
  EXPECT_EQ(js[1].hit, js[1].plate);
  EXPECT_EQ(js[1].name, "wire-lfo-v");
  EXPECT_EQ(js[16].name, "wire-amp");
  // Kit macro 1: from 8 left of the plate to its right edge.
  EXPECT_EQ(js[17].hit.x0, 10 + 2 * 1367.0f);
  EXPECT_EQ(js[17].hit.x1, js[17].plate.x1);
  EXPECT_TRUE(js[40].source == ModSource::of(ModSourceKind::Sound, 7));
}

TEST(WireGeometry, DockAndAnchorRects) {
  const std::vector<Target> docks = targets(Sound::blank(0), 0, kWireOrigin, 1.0f);
  struct Case {
    std::string name;
    ModDest dest;
    std::optional<Rect> want;
  };
  // Two kinds of absence differ here. A matrix row that is scrolled away still gives the matrix as
  // a whole, so its cable keeps an end, while a destination without a dock gives nothing.
  const std::vector<Case> cases = {
      {"a visible row's amount field", ModDest::of(ModDestKind::ModAmount, 2),
       Rect{444, 870, 528, 896}},
      {"a row scrolled away: the whole matrix", ModDest::of(ModDestKind::ModAmount, 20),
       Rect{60, 769, 555, 961}},
      {"LFO depth has no dock", ModDest::of(ModDestKind::LfoDepth, 0), std::nullopt},
      {"the amp level", ModDest::of(ModDestKind::AmpLevel), Rect{1169, 798, 1253, 824}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dock_rect(c.dest, docks, kWireOrigin, 1.0f), c.want) << c.name;

  // LFO 1 can be grabbed at its row number and at its preview, but its cable hangs from the
  // preview, 1241 to 1289 across.
  EXPECT_EQ(anchor_rect(kLfo1, kWireOrigin, 1.0f), (Rect{1241, 354, 1289, 380}));
  // Indices past the last jack, and sources that have no jack such as velocity, give no anchor.
  EXPECT_FALSE(anchor_rect(ModSource::of(ModSourceKind::Lfo, 4), kWireOrigin, 1.0f));
  EXPECT_FALSE(anchor_rect(ModSource::of(ModSourceKind::Global, 16), kWireOrigin, 1.0f));
  EXPECT_FALSE(anchor_rect(ModSource::of(ModSourceKind::Velocity), kWireOrigin, 1.0f));
}

TEST(WireGeometry, Attachment) {
  const std::vector<Target> docks = targets(Sound::blank(0), 0, kWireOrigin, 1.0f);
  struct Case {
    std::string name;
    ModSource source;
    ModDest dest;
    Point from;
    Point to;
  };
  // The offset between the rectangles picks the sides. LFO 1 to pitch is 1019 across and 222 down,
  // so the cable joins the facing left and right sides at mid-height; where the vertical distance
  // wins, it joins the facing top and bottom at mid-width.
  const std::vector<Case> cases = {
      {"level enough: left side to right side", kLfo1, kPitch1, {1241, 367}, {294, 145}},
      {"steep: bottom to top",
       ModSource::of(ModSourceKind::Global, 0),
       ModDest::of(ModDestKind::AmpLevel),
       {1383.4f, 150},
       {1211, 798}},
      {"steep upwards: top to bottom",
       ModSource::of(ModSourceKind::AmpEnv),
       ModDest::of(ModDestKind::LfoRate, 3),
       {1025, 798},
       {1010, 488}},
  };
  for (const Case& c : cases) {
    // Both optionals are dereferenced unchecked, so a new case must name a source with an anchor
    // and a destination with a dock.
    const auto [from, to] = attach(*anchor_rect(c.source, kWireOrigin, 1.0f),
                                   *dock_rect(c.dest, docks, kWireOrigin, 1.0f));
    expect_point(from, c.from, c.name);
    expect_point(to, c.to, c.name);
  }
}

TEST(WireGeometry, Ink) {
  // These ends are only about 0.71 points apart, too close for any ink.
  EXPECT_FALSE(ink({5, 5}, {5.5f, 5.5f}, 1.0f));
  struct Case {
    std::string name;
    Point p1;
    float s;
    Point start;
    Point control;
    Point end;
    float radius;
  };
  // The control point lies halfway along the curve and is pushed aside by twice the sag. In the
  // tiny-scale case the dot would be 6 × 0.05 = 0.3 and is raised to 1, the head takes 0.75, and
  // the sag stops at 0.5, which puts the control point at y 1.
  const std::vector<Case> cases = {
      // S = 6 along, E = 15 short of the end, a sag of 2 × 0.025 × 79.
      {"long", {100, 0}, 1.0f, {6, 0}, {45.5f, 3.95f}, {85, 0}, 6.0f},
      // The sag stops at 10 s.
      {"very long", {1000, 0}, 1.0f, {6, 0}, {495.5f, 20.0f}, {985, 0}, 6.0f},
      // The dot takes 0.4 L at most, the head 0.45 L.
      {"short", {10, 0}, 1.0f, {4, 0}, {4.75f, 0.075f}, {5.5f, 0}, 6.0f},
      {"too short to bend", {2, 0}, 1.0f, {0.8f, 0}, {0.8f, 0}, {1.1f, 0}, 6.0f},
      {"tiny scale keeps a one-point dot",
       {100, 0},
       0.05f,
       {1, 0},
       {50.125f, 1.0f},
       {99.25f, 0},
       1.0f},
  };
  for (const Case& c : cases) {
    const std::optional<CableInk> g = ink({0, 0}, c.p1, c.s);
    ASSERT_TRUE(g) << c.name;
    expect_point(g->start, c.start, c.name + " S");
    expect_point(g->control, c.control, c.name + " C");
    expect_point(g->end, c.end, c.name + " E");
    // The radius stays at 6 s on short cables too; only the point where the curve starts moves in,
    // to 4 for a length of 10.
    EXPECT_FLOAT_EQ(g->dot_radius, c.radius) << c.name;
    // The cable runs along x, so the head's width shows in y. It stays 15 s even when a short
    // cable shortens the head.
    EXPECT_NEAR(g->head_left.y - g->head_right.y, 15.0f * c.s, 1e-4) << c.name;
  }

  // Painting: the curve only when it is longer than half a point, 3 s wide.
  struct Paint {
    std::string name;
    Point p1;
    std::vector<PaintOp::Kind> kinds;
  };
  // The order of the kinds is the painting order: dot, curve, head. The stub's curve would run
  // from 0.8 to 1.1, just 0.3 points, so it is left out; ends half a point apart leave the dot
  // alone.
  const std::vector<Paint> paints = {
      {"cable",
       {100, 0},
       {PaintOp::Kind::CircleFilled, PaintOp::Kind::Bezier, PaintOp::Kind::TriangleFilled}},
      {"stub", {2, 0}, {PaintOp::Kind::CircleFilled, PaintOp::Kind::TriangleFilled}},
      {"dot only", {0.5f, 0}, {PaintOp::Kind::CircleFilled}},
  };
  varne::testing::UiHarness h(200, 100);
  // The expected width of 3 holds at scale 1 only, and cable is not handed a scale.
  theme::set_scale(1.0f);
  for (const Paint& p : paints) {
    h.frame([&](varne::Ui& ui) { cable(ui, Color32::rgb(1, 2, 3), {0, 0}, p.p1); });
    std::vector<PaintOp::Kind> kinds;
    for (const PaintOp& op : h.ops()) kinds.push_back(op.kind);
    EXPECT_EQ(kinds, p.kinds) << p.name;
    for (const PaintOp& op : h.ops()) {
      if (op.kind == PaintOp::Kind::Bezier) {
        EXPECT_EQ(op.width, 3.0f) << p.name;
      }
    }
  }
}

TEST(WireGeometry, Accepts) {
  // Rows 0 and 1 are taken, so a new wire would land in row 2. That is why the amount of row 2 is
  // refused below, as the wire would modulate itself, while that of row 5 is accepted.
  std::array<ModSlot, kModSlots> slots{};
  slots[0] = wire_slot(kLfo1, kPitch1);
  slots[1] = wire_slot(ModSource::of(ModSourceKind::AmpEnv, 3), ModDest::of(ModDestKind::AmpPan));
  std::array<ModSlot, kModSlots> full{};
  // Filled with velocity so that LFO 1 to pitch is no duplicate here, and the answers depend on
  // the missing free row alone.
  full.fill(wire_slot(ModSource::of(ModSourceKind::Velocity), kPitch1));
  struct Case {
    std::string name;
    const std::array<ModSlot, kModSlots>* slots;
    ModSource source;
    ModDest dest;
    bool want;
  };
  // With no row free, an ordinary dock is still accepted: accepts judges the pairing, so a caller
  // must look for a free row separately.
  const std::vector<Case> cases = {
      {"a second wire from LFO 1 to the same place", &slots, kLfo1, kPitch1, false},
      {"LFO 2 to the same place", &slots, ModSource::of(ModSourceKind::Lfo, 1), kPitch1, true},
      {"LFO 1 elsewhere", &slots, kLfo1, ModDest::of(ModDestKind::OscPitch, 1), true},
      {"the amp envelope has no index to tell apart", &slots, ModSource::of(ModSourceKind::AmpEnv),
       ModDest::of(ModDestKind::AmpPan), false},
      {"the amount of the row the wire would take", &slots, kLfo1,
       ModDest::of(ModDestKind::ModAmount, 2), false},
      {"another row's amount", &slots, kLfo1, ModDest::of(ModDestKind::ModAmount, 5), true},
      {"a row past the matrix", &slots, kLfo1, ModDest::of(ModDestKind::ModAmount, 32), false},
      {"an amount with no row free", &full, kLfo1, ModDest::of(ModDestKind::ModAmount, 5), false},
      {"any other dock with no row free", &full, kLfo1, kPitch1, true},
  };
  for (const Case& c : cases) EXPECT_EQ(accepts(*c.slots, c.source, c.dest), c.want) << c.name;
}

TEST(WireGeometry, HitTestTies) {
  const std::vector<Target> docks = targets(Sound::blank(0), 0, kWireOrigin, 1.0f);
  const ModDest amp_level = ModDest::of(ModDestKind::AmpLevel);
  const ModSource macro1 = ModSource::of(ModSourceKind::Global, 0);
  // The kit macro 1 → amp level cable runs straight down x = 1383.4 .. 1211 from y 150 to 798.
  const std::optional<CableInk> g = ink({1383.4f, 150}, {1211, 798}, 1.0f);
  ASSERT_TRUE(g);
  // The point of the quadratic curve at its middle, t = 0.5, where the weights are 0.25, 0.5 and
  // 0.25.
  const Point mid{0.25f * g->start.x + 0.5f * g->control.x + 0.25f * g->end.x,
                  0.25f * g->start.y + 0.5f * g->control.y + 0.25f * g->end.y};
  struct Case {
    std::string name;
    std::vector<std::pair<std::size_t, ModSlot>> rows;
    Point at;
    std::optional<std::size_t> want;
  };
  // The cable is steep, so a sideways step is almost the true distance: 5 points off is about 4.8
  // away and hits, 7 is about 6.8 and misses. The point inside the head is some 12 points past the
  // curve's end, so only the head itself can catch it.
  const std::vector<Case> cases = {
      {"on the cable", {{4, wire_slot(macro1, amp_level)}}, mid, 4},
      {"5 points off", {{4, wire_slot(macro1, amp_level)}}, {mid.x + 5, mid.y}, 4},
      {"7 points off", {{4, wire_slot(macro1, amp_level)}}, {mid.x + 7, mid.y}, std::nullopt},
      {"two equal cables: the later row",
       {{4, wire_slot(macro1, amp_level)}, {9, wire_slot(macro1, amp_level)}},
       mid,
       9},
      {"the nearer cable, though earlier",
       {{4, wire_slot(macro1, amp_level)},
        {9, wire_slot(ModSource::of(ModSourceKind::Global, 1), amp_level)}},
       mid,
       4},
      {"inside the head", {{4, wire_slot(macro1, amp_level)}}, {1211, 795}, 4},
      {"no cable without a jack",
       {{4, wire_slot(ModSource::of(ModSourceKind::Velocity), amp_level)}},
       mid,
       std::nullopt},
  };
  for (const Case& c : cases) {
    std::array<ModSlot, kModSlots> slots{};
    for (const auto& [row, slot] : c.rows) slots[row] = slot;
    EXPECT_EQ(cable_at(c.at, slots, docks, kWireOrigin, 1.0f), c.want) << c.name;
  }
}

TEST(WireMeters, Levels) {
  // Time since the stamp, in milliseconds, becomes seconds and stops at 0.05, so a stale stamp
  // cannot carry a level far ahead.
  EXPECT_FLOAT_EQ(glide_seconds(1050, 1000), 0.05f);
  EXPECT_FLOAT_EQ(glide_seconds(1020, 1000), 0.02f);
  EXPECT_FLOAT_EQ(glide_seconds(9000, 1000), 0.05f);
  EXPECT_FLOAT_EQ(glide_seconds(1000, 0), 0.0f);         // never published
  EXPECT_FLOAT_EQ(glide_seconds(1000, 1010), 0.0f);      // stamp ahead of the clock
  // Plain 32-bit subtraction would give 21 here and pass for a glide of 21 ms.
  EXPECT_FLOAT_EQ(glide_seconds(5, 0xFFFFFFF0u), 0.0f);  // no unsigned wrap

  auto viz = std::make_unique<Viz>();
  KitMacroValues macros{};
  macros[0] = 127;
  Sound sound = Sound::blank(0);
  sound.lfo[0].shape = LfoShape::Sg;
  // The stored 0.9 is the phase, and origin and hold are the two ends of the move. At 95 % of the
  // way the value is −1 + 0.95 × 2 = 0.9, which is 0.95 once −1 to 1 is mapped to 0 to 1.
  viz->cells.lfo[0][0].store(0.9f);
  viz->cells.lfo_hz[0][0].store(2.0f);
  viz->cells.lfo_origin[0][0].store(-1.0f);
  viz->cells.lfo_hold[0][0].store(1.0f);
  viz->cells.lfo_ms.store(1000);
  // Phase 0.9 + 2 Hz × 0.05 s = 1: 95 % of the way from −1 to 1.
  EXPECT_NEAR(source_level(kLfo1, sound, 0, *viz, macros, 1050), 0.95f, 1e-5);

  // The amp envelope follows the voice with the largest stamp, the first of a tie.
  const std::array<std::uint32_t, 4> ages = {3, 9, 9, 1};
  // Voice 3 is the loudest but has the smallest stamp, so an answer of 0.9 would mean that
  // loudness had decided. Voices 1 and 2 tie at 9, and voice 1 gives 0.7.
  const std::array<float, 4> amps = {0.1f, 0.7f, 0.2f, 0.9f};
  const ModSource amp = ModSource::of(ModSourceKind::AmpEnv);
  // Before any voice is stored, the level is zero.
  EXPECT_FLOAT_EQ(source_level(amp, sound, 2, *viz, macros, 0), 0.0f);
  for (std::size_t k = 0; k < ages.size(); ++k) {
    viz->cells.voice_age[2][k].store(ages[k]);
    viz->cells.voice_amp[2][k].store(amps[k]);
  }
  EXPECT_FLOAT_EQ(source_level(amp, sound, 2, *viz, macros, 0), 0.7f);

  // Every slot with a source adds, each level clamped: a velocity slot adds nothing.
  sound.mods[0] = wire_slot(ModSource::of(ModSourceKind::Global, 0), kPitch1, 127);
  sound.mods[1] = wire_slot(ModSource::of(ModSourceKind::Global, 0), kPitch1, -64);
  sound.mods[2] = wire_slot(ModSource::of(ModSourceKind::Velocity), kPitch1, 127);
  // Opposite pushes are summed apart and do not cancel: macro 1 at full gives 1 upwards and 64 /
  // 127, about 0.504, downwards, the latter held as a positive number.
  const MeterPush push = meter_push(kPitch1, sound, 0, *viz, macros, 0);
  EXPECT_FLOAT_EQ(push.positive, 1.0f);
  EXPECT_NEAR(push.negative, 64.0f / 127.0f, 1e-6);
}

TEST(WireMeters, Lines) {
  const Rect dock{198, 132, 294, 158};
  const float w = 96.0f;
  struct Case {
    std::string name;
    std::int32_t amount;
    std::int32_t macro;
    std::vector<std::array<float, 2>> lines;  // x spans after the track
  };
  // The push is macro / 127 × amount / 127. For −64 it covers 48.4 of the 96 points, so the line
  // starts near x 245.6; for amount 1 and macro 80 it is 0.00496, too small to draw.
  const std::vector<Case> cases = {
      {"kit macro at 127, amount 127: all the way", 127, 127, {{198, 294}}},
      {"amount -64: from the right", -64, 127, {{294 - 64.0f / 127.0f * w, 294}}},
      {"a push of 0.005 shows nothing", 1, 80, {}},
  };
  varne::testing::UiHarness h(1577, 1039);
  theme::set_scale(1.0f);
  auto viz = std::make_unique<Viz>();
  for (const Case& c : cases) {
    Sound sound = Sound::blank(0);
    sound.mods[0] = wire_slot(ModSource::of(ModSourceKind::Global, 0), kPitch1, c.amount);
    KitMacroValues macros{};
    macros[0] = c.macro;
    const std::vector<Target> docks = targets(sound, 0, kWireOrigin, 1.0f);
    // The levels come from the macros, so the Viz can stay as constructed.
    h.frame([&](varne::Ui& ui) { draw_meters(ui, docks, sound, 0, *viz, macros, 0); });
    std::vector<PaintOp> lines;
    for (const PaintOp& op : h.ops()) {
      if (op.kind == PaintOp::Kind::Line) lines.push_back(op);
    }
    // The extra line is the track, which a wired dock gets even when its push is too small to
    // show. As all docks are passed in, the count also proves that docks without a wire draw
    // nothing.
    ASSERT_EQ(lines.size(), c.lines.size() + 1) << c.name;
    const Color32 colour = theme::OSC_COLORS[0];
    // The track runs the full width of the dock, one point below its bottom edge at 158.
    EXPECT_EQ(lines[0].rect, (Rect{dock.x0, 159, dock.x1, 159})) << c.name;
    EXPECT_EQ(lines[0].color, theme::fade(colour, 102)) << c.name;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_NEAR(lines[i + 1].rect.x0, c.lines[i][0], 1e-3) << c.name;
      EXPECT_NEAR(lines[i + 1].rect.x1, c.lines[i][1], 1e-3) << c.name;
      EXPECT_EQ(lines[i + 1].color, colour) << c.name;
      EXPECT_EQ(lines[i + 1].width, 2.0f) << c.name;
    }
  }
}

}  // namespace
}  // namespace dobrix::wires
