// The sixteen embedded icons: each parses into the shared frame and stays inside it.

#include "instrument/ui/icons/icon_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dobrix_assets_embedded.h"
#include "instrument/core/patch.h"
#include "instrument/ui/icons/parse.h"

namespace dobrix::icons {
namespace {

using varne::Point;

// The enumerator's number is the icon's index within set 0, so the order of Wave decides which
// drawing comes back.
Icon osc(Wave w) { return {0, static_cast<std::uint8_t>(w)}; }
// Set 1 holds the LFO shapes, indexed in the same way.
Icon lfo(LfoShape s) { return {1, static_cast<std::uint8_t>(s)}; }

// One embedded icon with what its text must contain: title is the exact content of its title
// element, and strokes is the number of separate outlines it draws.
struct IconCase {
  Icon icon;
  std::string_view text;
  std::string_view title;
  std::size_t strokes;
};

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid. The nine waves and seven LFO shapes make up the sixteen icons.
const std::vector<IconCase>& all_icons() {
  static const std::vector<IconCase> icons = {
      {osc(Wave::Sin), assets::icons_osc_sin_svg, "oscillator sine", 1},
      {osc(Wave::Sqr), assets::icons_osc_sqr_svg, "oscillator square", 1},
      {osc(Wave::Saw), assets::icons_osc_saw_svg, "oscillator saw", 1},
      {osc(Wave::Tri), assets::icons_osc_tri_svg, "oscillator triangle", 1},
      {osc(Wave::White), assets::icons_osc_white_svg, "oscillator white noise", 7},
      {osc(Wave::Pink), assets::icons_osc_pink_svg, "oscillator pink noise", 5},
      {osc(Wave::Wav), assets::icons_osc_wav_svg, "oscillator sample", 1},
      {osc(Wave::Phy), assets::icons_osc_phy_svg, "oscillator physical", 1},
      {osc(Wave::Phx), assets::icons_osc_phx_svg, "oscillator percussion", 1},
      {lfo(LfoShape::Sin), assets::icons_lfo_sin_svg, "lfo sine", 1},
      {lfo(LfoShape::Sqr), assets::icons_lfo_sqr_svg, "lfo square", 1},
      {lfo(LfoShape::Ramp), assets::icons_lfo_ramp_svg, "lfo ramp", 1},
      {lfo(LfoShape::Saw), assets::icons_lfo_saw_svg, "lfo saw", 1},
      {lfo(LfoShape::Tri), assets::icons_lfo_tri_svg, "lfo triangle", 1},
      {lfo(LfoShape::Sh), assets::icons_lfo_sh_svg, "lfo sample and hold", 1},
      {lfo(LfoShape::Sg), assets::icons_lfo_sg_svg, "lfo sample and glide", 1},
  };
  return icons;
}

TEST(IconSet, EveryIconParsesIntoTheSharedFrame) {
  for (const IconCase& c : all_icons()) {
    const std::string what(c.title);
    // The text is parsed directly first because geometry() hands back only an empty drawing after
    // a failure, while this result carries the message.
    Fallible<Geom> direct = parse(c.text);
    ASSERT_TRUE(direct.ok()) << what << ": " << direct.error();
    // Ties the embedded text to its row, so two swapped assets fail here even if their stroke
    // counts agree.
    EXPECT_NE(c.text.find("<title>" + what + "</title>"), std::string_view::npos) << what;
    EXPECT_NE(c.text.find("32x16"), std::string_view::npos) << what;

    const Geom& g = geometry(c.icon);
    EXPECT_EQ(g.origin, (Point{0, 0})) << what;
    EXPECT_EQ(g.size, (Point{32, 16})) << what;
    ASSERT_EQ(g.strokes.size(), c.strokes) << what;
    for (const StrokePath& s : g.strokes) {
      // The icons leave the colour to whoever draws them; a fixed colour in an asset would ignore
      // the caller's.
      EXPECT_EQ(s.paint, Paint::current()) << what;
      EXPECT_EQ(s.width, 1.5f) << what;
      EXPECT_EQ(s.opacity, 1.0f) << what;
      ASSERT_GE(s.points.size(), 2u) << what;
      for (const Point p : s.points) {
        // The limits apply to the centre line. A 1.5 wide stroke reaches 0.75 to each side, so x
        // from 1.5 to 30.5 covers at most 0.75 to 31.25, which stays within the 32 wide frame; y
        // from 2 to 14 covers 1.25 to 14.75 of 16.
        EXPECT_TRUE(p.x >= 1.5f && p.x <= 30.5f && p.y >= 2.0f && p.y <= 14.0f)
            << what << " (" << p.x << ", " << p.y << ")";
      }
    }
  }
}

TEST(IconSet, SharedDrawingsAgree) {
  const Geom& sine = geometry(osc(Wave::Sin));
  // The sine starts and ends on the middle line, 2 units in from either side.
  EXPECT_EQ(sine.strokes[0].points.front(), (Point{2, 8}));
  EXPECT_EQ(sine.strokes[0].points.back(), (Point{30, 8}));
  // The cell hands out the same geometry on every call.
  EXPECT_EQ(&geometry(osc(Wave::Sin)), &sine);

  // Separate texts, the same drawings.
  const std::vector<std::pair<Wave, LfoShape>> twins = {{Wave::Sin, LfoShape::Sin},
                                                        {Wave::Sqr, LfoShape::Sqr},
                                                        {Wave::Saw, LfoShape::Saw},
                                                        {Wave::Tri, LfoShape::Tri}};
  // Whole point lists are compared, so twins must have the same points in the same order, not just
  // look alike.
  for (const auto& [w, s] : twins) {
    EXPECT_EQ(geometry(osc(w)).strokes[0].points, geometry(lfo(s)).strokes[0].points)
        << static_cast<int>(w);
  }
  // The LFO ramp mirrors the saw about the middle line.
  std::vector<Point> mirrored = geometry(osc(Wave::Saw)).strokes[0].points;
  // Reflection about y = 8 in a 16 high frame: 2 becomes 14, and 8 stays.
  for (Point& p : mirrored) p.y = 16.0f - p.y;
  EXPECT_EQ(mirrored, geometry(lfo(LfoShape::Ramp)).strokes[0].points);

  // Indices beyond their set draw nothing, without a parse.
  for (const Icon icon : {Icon{0, 9}, Icon{1, 7}, Icon{2, 7}, Icon{255, 255}}) {
    // Index 9 and index 7 are the first past the nine waves and the seven LFO shapes. Set 2 is
    // read as the LFO set, so its index 7 is out of range too, and 255 is the largest value the
    // byte-sized fields are given.
    const Geom& g = geometry(icon);
    EXPECT_TRUE(g.strokes.empty());
    // The empty drawing keeps the usual frame size, so code that divides by the size does not meet
    // a zero.
    EXPECT_EQ(g.size, (Point{32, 16}));
  }
  // Any set other than 0 is the LFO set.
  EXPECT_EQ(&geometry(Icon{2, 2}), &geometry(lfo(LfoShape::Ramp)));
}

}  // namespace
}  // namespace dobrix::icons
