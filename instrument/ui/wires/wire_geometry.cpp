/*
 * Turns the sound page's design offsets into screen rectangles for both ends of a wire. Docks
 * (targets) and source handles (jacks) are computed afresh from an origin and a scale, and nothing
 * is kept between calls. For a stored route, anchor_rect gives the plate at the source and
 * dock_rect looks up the destination in a list made by targets; attach then picks the facing edges
 * where the cable touches them. A target list must be built with the same origin and scale that
 * are later passed to dock_rect, which compares positions from both.
 */
#include "instrument/ui/wires/wire_geometry.h"

#include <algorithm>
#include <cmath>

namespace dobrix::wires {
namespace {

// Panel offsets from the page origin, in design points.
constexpr varne::Point kOscSetupPanel{60, 103};
constexpr varne::Point kCrossModPanel{532, 103};
constexpr varne::Point kMixerPanel{60, 325};
constexpr varne::Point kLfoPanel{774, 325};
constexpr varne::Point kFilterPanel{60, 547};
constexpr varne::Point kEnvelopePanel{806, 547};
constexpr varne::Point kAmpPanel{585, 769};
constexpr varne::Point kMatrixPanel{60, 769};
// Size of the whole matrix, the rect that dock_rect falls back to when a row's amount field is not
// among the targets.
constexpr varne::Point kMatrixPanelSize{495, 192};
constexpr varne::Point kMacroPanel{1375, 103};
// The x of a matrix row's amount field within the matrix.
constexpr float kWireAmountFieldX = 384.0f;
// Cables within 40° of level run sideways.
constexpr float kWireLevelAngle = 0.69813174f;

// A design rect (x, y, w, h) of a panel, placed.
varne::Rect wire_place(varne::Point origin, float s, varne::Point panel, float x, float y, float w,
                       float h) {
  // The panel offset is added before scaling, so only the page origin is in screen units. With
  // origin (10, 20), s = 2 and the first LFO rate dock (panel 774, 325; offset 194, 29; size 84 by
  // 26), the result runs from (1946, 728) to (2114, 780).
  const float x0 = origin.x + s * (panel.x + x);
  const float y0 = origin.y + s * (panel.y + y);
  return {x0, y0, x0 + s * w, y0 + s * h};
}

// Rows start at 29 and repeat every 36 points (29, 65, 101, ...), which leaves 10 points between
// docks 26 high. Docks and jacks share this function, so a source's row and its controls stay
// level.
float wire_row_y(int k) { return 29.0f + 36.0f * static_cast<float>(k); }
float wire_macro_y(int i) { return 29.0f + 25.0f * static_cast<float>(i); }
// Kit and sound macros share kMacroPanel; the sound group simply starts lower, at 467, with the
// same 25-point step.
float wire_sound_macro_y(int m) { return 467.0f + 25.0f * static_cast<float>(m); }

constexpr float kWireMacroPlateW = 16.8f;
constexpr float kWireMacroPlateH = 18.0f;

varne::Point plate_centre(const varne::Rect& r) {
  return {(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
}

}  // namespace

// Has to agree with the cases of anchor_rect: cable_ends and the meters use it to decide which
// slots count as wires, and a kind accepted here but without a plate there would get a meter and
// no cable.
bool has_jack(ModSourceKind kind) {
  switch (kind) {
    case ModSourceKind::Lfo:
    case ModSourceKind::Env:
    case ModSourceKind::AmpEnv:
    case ModSourceKind::Global:
    case ModSourceKind::Sound:
      return true;
    default:
      return false;
  }
}

std::vector<Target> targets(const Sound& sound, std::int32_t scroll, varne::Point origin, float s) {
  std::vector<Target> out;
  // Only a size hint: the count varies with the number of chained filters, and the vector grows if
  // it has to.
  out.reserve(102);
  // Adds an ordinary dock: 26 points high and with edge false. The matrix rows' edge docks are
  // pushed directly because they need the flag set.
  auto add = [&](varne::Point panel, float x, float y, float w, ModDest dest) {
    out.push_back({wire_place(origin, s, panel, x, y, w, 26.0f), dest, false});
  };
  for (int k = 0; k < kOscs; ++k) {
    const auto osc = static_cast<std::uint8_t>(k);
    add(kOscSetupPanel, 138, wire_row_y(k), 96, ModDest::of(ModDestKind::OscPitch, osc));
    add(kOscSetupPanel, 358, wire_row_y(k), 84, ModDest::of(ModDestKind::OscShape, osc));
    for (int j = 0; j < kFmSlots; ++j) {
      // The cross-modulation panel has its own row spacing, 25 + 37k, so wire_row_y does not fit
      // here.
      add(kCrossModPanel, 96.0f + 192.0f * static_cast<float>(j),
          25.0f + 37.0f * static_cast<float>(k), 84,
          ModDest::fm_amount(osc, static_cast<std::uint8_t>(j)));
    }
    for (int g = 0; g < kFilters; ++g) {
      add(kMixerPanel, 80.0f + 104.0f * static_cast<float>(g), wire_row_y(k), 84,
          ModDest::mixer_send(osc, static_cast<std::uint8_t>(g)));
    }
    add(kMixerPanel, 496, wire_row_y(k), 84, ModDest::of(ModDestKind::MixerDry, osc));
    add(kMixerPanel, 600, wire_row_y(k), 84, ModDest::of(ModDestKind::MixerPan, osc));
  }
  for (int f = 0; f < kFilters; ++f) {
    const auto filter = static_cast<std::uint8_t>(f);
    add(kFilterPanel, 124, wire_row_y(f), 108, ModDest::of(ModDestKind::FilterFreq, filter));
    add(kFilterPanel, 252, wire_row_y(f), 84, ModDest::of(ModDestKind::FilterRes, filter));
    add(kFilterPanel, 356, wire_row_y(f), 84, ModDest::of(ModDestKind::FilterDrive, filter));
    add(kFilterPanel, 528, wire_row_y(f), 84, ModDest::of(ModDestKind::FilterGain, filter));
    // A chained filter is not panned: its output feeds another filter.
    if (!sound.filters[filter].chain) {
      add(kFilterPanel, 632, wire_row_y(f), 84, ModDest::of(ModDestKind::FilterPan, filter));
    }
  }
  for (int l = 0; l < kLfos; ++l) {
    const auto lfo = static_cast<std::uint8_t>(l);
    add(kLfoPanel, 194, wire_row_y(l), 84, ModDest::of(ModDestKind::LfoRate, lfo));
    add(kLfoPanel, 298, wire_row_y(l), 84, ModDest::of(ModDestKind::LfoHumanise, lfo));
  }
  constexpr std::array<ModDestKind, 4> kEnvKinds = {ModDestKind::EnvAttack, ModDestKind::EnvDecay,
                                                    ModDestKind::EnvSustain,
                                                    ModDestKind::EnvRelease};
  for (int e = 0; e < kEnvs; ++e) {
    for (std::size_t p = 0; p < kEnvKinds.size(); ++p) {
      // The four stages stand 104 points apart at 32, 136, 240 and 344; the last ends at 428, just
      // before the envelope's preview plate at 448.
      add(kEnvelopePanel, 32.0f + 104.0f * static_cast<float>(p), wire_row_y(e), 84,
          ModDest::of(kEnvKinds[p], static_cast<std::uint8_t>(e)));
    }
  }
  // The x offsets jump from 312 to 584 because the amp envelope's own plate, a source and not a
  // dock, lies between them at 416.
  constexpr std::array<std::pair<float, ModDestKind>, 6> kAmpDocks = {
      {{0, ModDestKind::AmpAttack},
       {104, ModDestKind::AmpDecay},
       {208, ModDestKind::AmpSustain},
       {312, ModDestKind::AmpRelease},
       {584, ModDestKind::AmpLevel},
       {688, ModDestKind::AmpPan}}};
  for (const auto& [x, kind] : kAmpDocks) add(kAmpPanel, x, 29, 84, ModDest::of(kind));
  // The clamp keeps r0 + 3 at or below the last slot, kModSlots - 1, whatever scroll is passed in.
  const std::int32_t r0 = std::clamp(scroll, 0, kMaxScroll);
  for (int i = 0; i < 4; ++i) {
    const ModDest row = ModDest::of(ModDestKind::ModAmount, static_cast<std::uint8_t>(r0 + i));
    // Each visible row gives two targets with the same ModDest, edge dock first. A search by
    // destination alone would therefore stop at the edge dock, which is why dock_rect also checks
    // the x position.
    out.push_back({wire_place(origin, s, kMatrixPanel, 0, wire_row_y(i), 20, 26), row, true});
    add(kMatrixPanel, kWireAmountFieldX, wire_row_y(i), 84, row);
  }
  return out;
}

std::array<Jack, kJacks> jacks(varne::Point origin, float s) {
  std::array<Jack, kJacks> out{};
  // Running write index shared by the three lambdas below. It is not checked against the array, so
  // the jacks added by the loops must total kJacks; a new kind of source needs that constant
  // changed too.
  std::size_t n = 0;
  // A row number's jack reaches 8 points left of it and 8 past it.
  auto row_jack = [&](varne::Point panel, int row, std::string_view name, ModSource source) {
    // This plate is the row number at the panel's left, not the preview plate that anchor_rect
    // returns. An LFO or envelope thus has two handles, told apart by name ("-n" and "-v") since
    // both carry the same number and the widget id is made from the pair.
    const varne::Rect plate = wire_place(origin, s, panel, 0, wire_row_y(row), 16, 26);
    out[n++] = {{plate.x0 - 8.0f * s, plate.y0, plate.x0 + 24.0f * s, plate.y1},
                plate,
                name,
                static_cast<std::uint8_t>(row),
                plate_centre(plate),
                source};
  };
  auto plate_jack = [&](varne::Rect plate, std::string_view name, int number, ModSource source) {
    out[n++] = {plate, plate, name, static_cast<std::uint8_t>(number), plate_centre(plate), source};
  };
  // The hit area grows to the left only, so the centre is taken from the plate. At s = 1 and
  // origin 0 the hit area spans 1367 to 1391.8, while the centre stays at 1383.4, the middle of
  // the plate.
  auto macro_jack = [&](varne::Rect plate, std::string_view name, int number, ModSource source) {
    out[n++] = {{plate.x0 - 8.0f * s, plate.y0, plate.x1, plate.y1},
                plate,
                name,
                static_cast<std::uint8_t>(number),
                plate_centre(plate),
                source};
  };
  for (int l = 0; l < kLfos; ++l) {
    const ModSource source = ModSource::of(ModSourceKind::Lfo, static_cast<std::uint8_t>(l));
    row_jack(kLfoPanel, l, "wire-lfo-n", source);
    // The dereference relies on the loop bound: anchor_rect returns nothing only for an index at
    // or past the same constant, or for a kind without a plate. Keep the loops here and the range
    // checks there on the same constants.
    plate_jack(*anchor_rect(source, origin, s), "wire-lfo-v", l, source);
  }
  for (int e = 0; e < kEnvs; ++e) {
    const ModSource source = ModSource::of(ModSourceKind::Env, static_cast<std::uint8_t>(e));
    row_jack(kEnvelopePanel, e, "wire-env-n", source);
    plate_jack(*anchor_rect(source, origin, s), "wire-env-v", e, source);
  }
  const ModSource amp = ModSource::of(ModSourceKind::AmpEnv);
  plate_jack(*anchor_rect(amp, origin, s), "wire-amp", 0, amp);
  for (int i = 0; i < kKitMacros; ++i) {
    const ModSource source = ModSource::of(ModSourceKind::Global, static_cast<std::uint8_t>(i));
    macro_jack(*anchor_rect(source, origin, s), "wire-gmacro", i, source);
  }
  for (int m = 0; m < kSoundMacros; ++m) {
    const ModSource source = ModSource::of(ModSourceKind::Sound, static_cast<std::uint8_t>(m));
    macro_jack(*anchor_rect(source, origin, s), "wire-smacro", m, source);
  }
  return out;
}

std::optional<varne::Rect> dock_rect(const ModDest& dest, const std::vector<Target>& targets,
                                     varne::Point origin, float s) {
  if (dest.kind == ModDestKind::ModAmount) {
    // The amount field and the edge dock of a row lie 384 design points apart, so half a pixel of
    // tolerance absorbs rounding between this sum and the one in wire_place without mixing them
    // up.
    const float field_x = origin.x + (kMatrixPanel.x + kWireAmountFieldX) * s;
    for (const Target& t : targets) {
      if (t.dest.eq(dest) && std::abs(t.rect.x0 - field_x) <= 0.5f) return t.rect;
    }
    // Keeps a cable to a scrolled-away row visible by ending it on the matrix as a whole.
    return wire_place(origin, s, kMatrixPanel, 0, 0, kMatrixPanelSize.x, kMatrixPanelSize.y);
  }
  for (const Target& t : targets) {
    if (t.dest.eq(dest)) return t.rect;
  }
  // Reached, for example, for the pan of a chained filter, which targets leaves out; the cable is
  // then not drawn.
  return std::nullopt;
}

std::optional<varne::Rect> anchor_rect(ModSource source, varne::Point origin, float s) {
  // The index comes from the slot and may exceed the count for its kind, so each indexed case
  // checks it before computing a position.
  const int i = source.index;
  switch (source.kind) {
    case ModSourceKind::Lfo:
      if (i >= kLfos) return std::nullopt;
      return wire_place(origin, s, kLfoPanel, 467, wire_row_y(i), 48, 26);
    case ModSourceKind::Env:
      if (i >= kEnvs) return std::nullopt;
      return wire_place(origin, s, kEnvelopePanel, 448, wire_row_y(i), 48, 26);
    case ModSourceKind::AmpEnv:
      return wire_place(origin, s, kAmpPanel, 416, 29, 48, 26);
    case ModSourceKind::Global:
      if (i >= kKitMacros) return std::nullopt;
      return wire_place(origin, s, kMacroPanel, 0, wire_macro_y(i), kWireMacroPlateW,
                        kWireMacroPlateH);
    case ModSourceKind::Sound:
      if (i >= kSoundMacros) return std::nullopt;
      return wire_place(origin, s, kMacroPanel, 0, wire_sound_macro_y(i), kWireMacroPlateW,
                        kWireMacroPlateH);
    default:
      return std::nullopt;
  }
}

std::pair<varne::Point, varne::Point> attach(const varne::Rect& a, const varne::Rect& b) {
  const varne::Point ca = plate_centre(a);
  const varne::Point cb = plate_centre(b);
  const float dx = cb.x - ca.x;
  const float dy = cb.y - ca.y;
  // Absolute values fold all directions into 0 to 90 degrees. Centres 100 across and 50 down give
  // about 27 degrees, so the cable leaves a's right edge for b's left edge; 50 across and 100 down
  // give about 63 degrees, so it runs from a's bottom to b's top. Coinciding centres give 0 and
  // count as level.
  if (std::atan2(std::abs(dy), std::abs(dx)) <= kWireLevelAngle) {
    return {{dx < 0.0f ? a.x0 : a.x1, ca.y}, {ca.x > cb.x ? b.x1 : b.x0, cb.y}};
  }
  return {{ca.x, dy < 0.0f ? a.y0 : a.y1}, {cb.x, ca.y > cb.y ? b.y1 : b.y0}};
}

varne::Point card_anchor(const varne::Rect& dock) { return {(dock.x0 + dock.x1) * 0.5f, dock.y1}; }

}  // namespace dobrix::wires
