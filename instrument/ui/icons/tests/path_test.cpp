// Numbers, path data and the polyline builder.

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/ui/icons/builder.h"
#include "instrument/ui/icons/geom.h"
#include "instrument/ui/icons/path_data.h"
#include "instrument/ui/icons/scan.h"

namespace dobrix::icons {
namespace {

using varne::Point;

struct PathRun {
  std::vector<StrokePath> strokes;
  std::optional<std::string> error;
};

PathRun run_path(std::string_view d, bool stroked = true) {
  Style style;
  style.stroke = stroked;
  PathRun out;
  Builder builder(style, out.strokes);
  out.error = read_path_data(d, builder);
  return out;
}

void expect_near(Point got, Point want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

TEST(IconPath, NumbersScanAsTheGrammarSays) {
  struct Case {
    std::string_view text;
    std::vector<float> numbers;
    std::size_t stop;  // where the scan stands when no number follows
  };
  const std::vector<Case> cases = {
      {"1e5", {100000.0f}, 3},
      {"1e", {1.0f}, 1},  // the "e" is left to the caller
      {"2E-1x", {0.2f}, 4},
      {".5", {0.5f}, 2},
      {"5.", {5.0f}, 2},
      {"1.5.5", {1.5f, 0.5f}, 5},
      {"1-2", {1.0f, -2.0f}, 3},
      {"+3,-.25", {3.0f, -0.25f}, 7},
      {" , x", {}, 3},  // back at the token start, after the separators
      {"-x", {}, 0},
      {"1e99", {std::numeric_limits<float>::infinity()}, 4},
      {"-1e-99", {-0.0f}, 6},
  };
  for (const Case& c : cases) {
    Scan scan{c.text};
    std::vector<float> got;
    while (std::optional<float> v = scan.number()) got.push_back(*v);
    EXPECT_EQ(got, c.numbers) << c.text;
    EXPECT_EQ(scan.pos, c.stop) << c.text;
  }

  ASSERT_TRUE(numbers(" 1,2\t3 ").ok());
  EXPECT_EQ(numbers(" 1,2\t3 ").value(), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(numbers("1 2 x").error(), "bad number in 1 2 x");
}

TEST(IconPath, PathDataBuildsPolylines) {
  struct Case {
    std::string_view d;
    std::vector<std::vector<Point>> strokes;
  };
  const std::vector<Case> cases = {
      {"M 2 8 L 10 8 20 8", {{{2, 8}, {10, 8}, {20, 8}}}},
      {"M 0 0 1 1", {{{0, 0}, {1, 1}}}},
      {"m 5 5 l 1 0", {{{5, 5}, {6, 5}}}},  // a first relative move is absolute
      {"m 1 1 m 2 2 l 1 0", {{{3, 3}, {4, 3}}}},
      {"M 0 0 L 0 0.00005 L 1 1", {{{0, 0}, {1, 1}}}},  // merged into the previous point
      {"M1 1 h 2 v 2 H 0 V 0", {{{1, 1}, {3, 1}, {3, 3}, {0, 3}, {0, 0}}}},
      {"M0 0 L1 0 M5 5 L6 5", {{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}}},
      {"M 0 0 M 5 5", {}},
      {"L 5 5", {}},  // a line on an empty polyline is a move
      {"M0 0 L4 0 L4 4 Z", {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}}},
      // After a close a line starts a new polyline at its own end: nothing joins the start.
      {"M0 0 L4 0 Z L4 4 L8 4", {{{0, 0}, {4, 0}, {0, 0}}, {{4, 4}, {8, 4}}}},
  };
  for (const Case& c : cases) {
    const PathRun r = run_path(c.d);
    ASSERT_FALSE(r.error) << c.d << ": " << *r.error;
    ASSERT_EQ(r.strokes.size(), c.strokes.size()) << c.d;
    for (std::size_t i = 0; i < c.strokes.size(); ++i) {
      EXPECT_EQ(r.strokes[i].points, c.strokes[i]) << c.d << " stroke " << i;
    }
  }
}

TEST(IconPath, CurvesFlattenIntoEightSamples) {
  struct Case {
    std::string_view d;
    std::size_t points;
    std::size_t probe;  // index of a point to check
    Point at;
  };
  const std::vector<Case> cases = {
      {"M 0 0 Q 4 8 8 0", 9, 4, {4, 4}},
      {"M 0 0 q 4 8 8 0", 9, 8, {8, 0}},
      {"M 1 1 c 0 0 2 0 2 2", 9, 8, {3, 3}},
      // S reflects the cubic's second control point about the current point ...
      {"M0 0 C 0 4 4 4 4 0 S 8 -4 8 0", 17, 12, {6, -3}},
      // ... and only after a cubic; T likewise after a quadratic.
      {"M0 0 L 4 0 S 8 -4 8 0", 10, 5, {6, -1.5f}},
      {"M0 0 Q 2 4 4 0 T 8 0", 17, 12, {6, -2}},
      {"M0 0 L 4 0 T 8 0", 10, 5, {5, 0}},
      // After a close a curve begins with its first sample.
      {"M0 0 L 4 0 Z Q 0 4 4 4", 8, 0, {0.0625f, 0.9375f}},
  };
  for (const Case& c : cases) {
    const PathRun r = run_path(c.d);
    ASSERT_FALSE(r.error) << c.d;
    ASSERT_FALSE(r.strokes.empty()) << c.d;
    const std::vector<Point>& pts = r.strokes.back().points;
    ASSERT_EQ(pts.size(), c.points) << c.d;
    expect_near(pts[c.probe], c.at, 1e-5f, std::string(c.d));
  }
}

TEST(IconPath, ArcsFlattenPerTenthOfAHalfTurn) {
  const PathRun half = run_path("M 0 0 A 5 5 0 0 1 10 0");
  ASSERT_EQ(half.strokes.size(), 1u);
  const std::vector<Point>& pts = half.strokes[0].points;
  ASSERT_EQ(pts.size(), 11u);  // 10 segments
  expect_near(pts.back(), {10, 0}, 1e-4f, "end");
  expect_near(pts[5], {5, -5}, 1e-4f, "sweep 1 passes above");

  struct Case {
    std::string_view d;
    std::size_t points;
    Point mid;  // point 5, when there are that many
    Point end;
  };
  const std::vector<Case> cases = {
      {"M 0 0 A 1 1 0 0 1 10 0", 11, {5, -5}, {10, 0}},  // radii grow to fit
      {"M 0 0 A 5 5 0 0 0 10 0", 11, {5, 5}, {10, 0}},
      {"M 0 0 A -5 -5 0 1 1 10 0", 11, {5, -5}, {10, 0}},  // absolute radii
      {"M 1 0 a 5 5 0 0 1 10 0", 11, {6, -5}, {11, 0}},    // only the end is relative
      {"M 0 0 A 0 5 0 0 1 10 0", 2, {}, {10, 0}},          // a straight line
      {"M 0 0 A 5 5 0 0 1 0 0.000001", 1, {}, {0, 0}},     // no arc to the same point
  };
  for (const Case& c : cases) {
    const PathRun r = run_path(c.d);
    ASSERT_FALSE(r.error) << c.d;
    if (c.points < 2) {
      EXPECT_TRUE(r.strokes.empty()) << c.d;
      continue;
    }
    ASSERT_EQ(r.strokes.size(), 1u) << c.d;
    const std::vector<Point>& p = r.strokes[0].points;
    ASSERT_EQ(p.size(), c.points) << c.d;
    if (p.size() > 5) {
      expect_near(p[5], c.mid, 1e-4f, std::string(c.d));
    }
    expect_near(p.back(), c.end, 1e-4f, std::string(c.d));
  }

  // Radii 1 make the very same points as radii 5.
  const PathRun grown = run_path("M 0 0 A 1 1 0 0 1 10 0");
  for (std::size_t i = 0; i < pts.size(); ++i) {
    expect_near(grown.strokes[0].points[i], pts[i], 1e-4f, "point " + std::to_string(i));
  }
}

TEST(IconPath, UnstrokedStyleAddsNothing) {
  for (std::string_view d : {"M 0 0 L 5 5", "M0 0 L4 0 L4 4 Z", "M 0 0 A 5 5 0 0 1 10 0"}) {
    const PathRun r = run_path(d, false);
    EXPECT_FALSE(r.error) << d;
    EXPECT_TRUE(r.strokes.empty()) << d;
  }
}

TEST(IconPath, PathDataErrorsNameTheirCause) {
  struct Case {
    std::string_view d;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"10 10", "path data does not start with a command"},
      {"#", "path data does not start with a command"},
      {"M 5", "missing path number"},
      {"M 0 0 L 1 x", "missing path number"},
      // Flags written together with the next number read as one number.
      {"M 0 0 A 5 5 0 11 10 0", "missing path number"},
      {"M0 0 L1 1 Z 3 3", "unsupported path command Z"},
      {"M0 0 z 1", "unsupported path command z"},
      {"M0 0 R 1 1", "unsupported path command R"},
      {"M0 0 e", "unsupported path command e"},
  };
  for (const Case& c : cases) {
    const PathRun r = run_path(c.d);
    ASSERT_TRUE(r.error) << c.d;
    EXPECT_EQ(*r.error, c.error) << c.d;
  }
}

}  // namespace
}  // namespace dobrix::icons
