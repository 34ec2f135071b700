// The SVG subset reader: its messages, styles, transforms, view box, shapes and references.

#include "instrument/ui/icons/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/color32.h"
#include "instrument/ui/icons/attributes.h"
#include "instrument/ui/icons/entities.h"
#include "instrument/ui/icons/paint_value.h"
#include "instrument/ui/icons/tag.h"

namespace dobrix::icons {
namespace {

using varne::Color32;
using varne::Point;

// A stroked root with the icons' view box around `body`.
std::string in_svg(std::string_view body) {
  return "<svg viewBox=\"0 0 32 16\" stroke=\"currentColor\">" + std::string(body) + "</svg>";
}

// A failed parse is recorded as a test failure and yields an empty geometry, so a table-driven
// test can stop at its stroke count check, which prints the offending text.
Geom parsed(const std::string& text) {
  Fallible<Geom> g = parse(text);
  EXPECT_TRUE(g.ok()) << text << ": " << (g.ok() ? "" : g.error());
  return g.ok() ? g.value() : Geom{};
}

// The messages are compared in full, including the quoted piece of input, so rewording one in the
// reader needs a change here as well.
TEST(IconParse, EveryFailureHasItsMessage) {
  struct Case {
    std::string text;
    std::string_view error;
  };
  // Roughly in the order the text is processed: tags, nesting, paint, transforms, numbers, view
  // box, path data. The quoted pieces differ in form: an unknown paint is trimmed but keeps its
  // case, a bad hex colour comes back in lower case, and a closing tag shows the name as tokenize
  // lowercased it. An rgb( without its ')' counts as an unknown paint, not as a bad colour.
  // Transform names are case-sensitive, so skewx is refused while skewX is read.
  const std::vector<Case> cases = {
      {"<!-- open", "unclosed comment"},
      {"<?xml version=\"1.0\"", "unclosed declaration"},
      {"<!DOCTYPE svg", "unclosed declaration"},
      {"<", "empty tag"},
      {"< svg>", "empty tag"},
      {"</>", "empty tag"},
      {"<svg viewBox=\"0 0 32 16\"", "truncated tag"},
      {"<svg viewBox=", "truncated attribute"},
      {"<svg viewBox= \n", "truncated attribute"},
      {"<svg viewBox='0 0 32 16>", "unclosed attribute"},
      {"</g>", "extra </g>"},
      {in_svg("") + "</G>", "extra </g>"},
      {in_svg("<path stroke=\" Bogus \" d=\"M0 0 L1 1\"/>"), "unsupported paint Bogus"},
      {in_svg("<path stroke=\"rgb(1,2,3\"/>"), "unsupported paint rgb(1,2,3"},
      {in_svg("<path stroke=\"#12\"/>"), "bad color #12"},
      {in_svg("<path stroke=\"#GG0000\"/>"), "bad color #gg0000"},
      {in_svg("<path stroke=\"RGB(1, 2)\"/>"), "bad color RGB(1, 2)"},
      {in_svg("<path stroke=\"rgba(1 2 3)\"/>"), "bad color rgba(1 2 3)"},
      {in_svg("<path stroke=\"rgb(1,2,3%)\"/>"), "bad number in 1,2,3%"},
      {in_svg("<g transform=\"translate 5\"/>"), "bad transform translate 5"},
      {in_svg("<g transform=\"scale(2\"/>"), "unclosed transform scale(2"},
      {in_svg("<g transform=\"skewx(5)\"/>"), "unsupported transform skewx"},
      {in_svg("<g transform=\"matrix(1 0 0 1 0)\"/>"), "matrix needs 6 values"},
      {in_svg("<g transform=\"translate()\"/>"), "translate needs a value"},
      {in_svg("<g transform=\"scale()\"/>"), "scale needs a value"},
      {in_svg("<g transform=\"rotate( )\"/>"), "rotate needs a value"},
      {in_svg("<g transform=\"skewX()\"/>"), "skewX needs a value"},
      {in_svg("<g transform=\"skewY()\"/>"), "skewY needs a value"},
      {in_svg("<g transform=\"scale(2 x)\"/>"), "bad number in 2 x"},
      {in_svg("<g stroke-width=\"wide\"/>"), "expected a number in wide"},
      {in_svg("<g style=\"stroke-opacity:\"/>"), "expected a number in "},
      {in_svg("<line x1=\"a\"/>"), "expected a number in a"},
      {"", "icon missing viewBox"},
      {"<!-- only a comment -->", "icon missing viewBox"},
      {"<svg><path d=\"M0 0 L1 1\"/></svg>", "icon missing viewBox"},
      {"<svg viewBox=\"0 0 32\"/>", "bad viewBox 0 0 32"},
      {"<svg viewBox=\"0 0 32 x\"/>", "bad number in 0 0 32 x"},
      {"<svg viewBox=\"0 0 0 16\"/>", "viewBox size must be positive"},
      {in_svg("<path d=\"5 5\"/>"), "path data does not start with a command"},
      {in_svg("<path d=\"M0 0 R 1 1\"/>"), "unsupported path command R"},
      {in_svg("<path d=\"M 5\"/>"), "missing path number"},
      {in_svg("<polyline points=\"1 2 3\"/>"), "points attribute has an odd count"},
  };
  for (const Case& c : cases) {
    Fallible<Geom> g = parse(c.text);
    // Must stop the test on a text that was accepted, since there is then no error to read.
    ASSERT_FALSE(g.ok()) << c.text;
    EXPECT_EQ(g.error(), c.error) << c.text;
  }
}

TEST(IconParse, ViewBoxSetsTheFrame) {
  struct Case {
    std::string text;
    Point origin;
    Point size;
    Point first;  // the path's first point
  };
  // The origin is subtracted from the points while the geometry still reports it: with a view box
  // starting at -2,-1 the path point 0,0 comes out as 2,1. The upper-case VIEWBOX is found because
  // tokenize lowercases attribute names.
  const std::vector<Case> cases = {
      {"<svg VIEWBOX=\"0 0 32 16\" stroke=\"currentColor\"><path d=\"M2 8 L3 8\"/></svg>",
       {0, 0},
       {32, 16},
       {2, 8}},
      {"<svg viewBox=\"-2,-1 36 18\" stroke=\"currentColor\"><path d=\"M0 0 L1 0\"/></svg>",
       {-2, -1},
       {36, 18},
       {2, 1}},
      // A nested svg is a group: the first one's view box stays.
      {in_svg("<svg viewBox=\"10 10 1 1\"><path d=\"M2 8 L3 8\"/></svg>"),
       {0, 0},
       {32, 16},
       {2, 8}},
      // Elements left open are no error; text between tags is skipped.
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><svg viewBox=\"0 0 32 16\" stroke=\"currentColor\">"
       "text<g><path d=\"M2 8 L3 8\"></path>",
       {0, 0},
       {32, 16},
       {2, 8}},
  };
  for (const Case& c : cases) {
    const Geom g = parsed(c.text);
    EXPECT_EQ(g.origin, c.origin) << c.text;
    EXPECT_EQ(g.size, c.size) << c.text;
    ASSERT_EQ(g.strokes.size(), 1u) << c.text;
    EXPECT_EQ(g.strokes[0].points[0], c.first) << c.text;
  }
}

TEST(IconParse, StylesResolveDownTheTree) {
  const Color32 red = Color32::rgb(255, 0, 0);
  // The paint, width and opacity describe the first stroke only and are ignored when no stroke is
  // expected. A default Paint equals currentColor, which the root element sets.
  struct Case {
    std::string body;
    std::size_t strokes;
    Paint paint;
    float width;
    float opacity;
  };
  // Stroke and width are replaced by the nearest setting, but opacities multiply: 0.5 on the group
  // and 0.5 on the path give 0.25, and so do an attribute and a declaration on the same element.
  // An opacity of 2 is limited to 1. In the row with 3px, the second path lies outside the group,
  // and only the first stroke's width is checked.
  const std::vector<Case> cases = {
      {"<g stroke=\"none\"><path d=\"M0 0 L1 1\"/></g>", 0, {}, 1, 1},
      {"<g stroke=\"none\"><path stroke=\"#ff0000\" d=\"M0 0 L1 1\"/></g>", 1, Paint::of(red), 1,
       1},
      // A declaration overrides the attribute, whatever their order; only the first style counts.
      {"<path style=\"stroke: none\" stroke=\"currentColor\" d=\"M0 0 L1 1\"/>", 0, {}, 1, 1},
      {"<path stroke=\"none\" style=\"STROKE : black\" d=\"M0 0 L1 1\"/>", 1,
       Paint::of(Color32::rgb(0, 0, 0)), 1, 1},
      {"<path stroke=\"none\" style=\" stroke :white ; x\" style=\"stroke:none\" d=\"M0 0 L1 1\"/>",
       1, Paint::of(Color32::rgb(255, 255, 255)), 1, 1},
      {"<g stroke-opacity=\"0.5\"><path stroke-opacity=\"0.5\" d=\"M0 0 L1 1\"/></g>",
       1,
       {},
       1,
       0.25f},
      {"<path stroke-opacity=\"2\" d=\"M0 0 L1 1\"/>", 1, {}, 1, 1},
      {"<path stroke-opacity=\"0.5\" style=\"stroke-opacity:0.5\" d=\"M0 0 L1 1\"/>",
       1,
       {},
       1,
       0.25f},
      {"<g stroke-width=\"3px\"><path d=\"M0 0 L1 1\"/></g><path d=\"M0 0 L1 1\"/>", 2, {}, 3, 1},
      // Closing a leaf is ignored; closing the group restores the style.
      {"<g stroke=\"none\"></path><path d=\"M0 0 L1 1\"/></g><path d=\"M0 0 L1 1\"/>", 1, {}, 1, 1},
      // Geometry never comes from a style declaration.
      {"<path style=\"d: M0 0 L1 1\"/>", 0, {}, 1, 1},
      {"<unknown fill=\"red\"><path d=\"M0 0 L1 1\"/></unknown>", 1, {}, 1, 1},
  };
  for (const Case& c : cases) {
    const Geom g = parsed(in_svg(c.body));
    ASSERT_EQ(g.strokes.size(), c.strokes) << c.body;
    // With no stroke there is no first element to compare.
    if (c.strokes == 0) continue;
    EXPECT_EQ(g.strokes[0].paint, c.paint) << c.body;
    EXPECT_EQ(g.strokes[0].width, c.width) << c.body;
    // The opacity is a product of floats, so it is compared with a tolerance, unlike the width,
    // which is taken over as read.
    EXPECT_FLOAT_EQ(g.strokes[0].opacity, c.opacity) << c.body;
  }
}

TEST(IconParse, TransformsMapPoints) {
  struct Case {
    std::string_view transform;
    Point from;
    Point to;
  };
  // A list applies from right to left: translate(10) scale(2) takes (1, 1) to (2, 2) and then to
  // (12, 2). A lone translate value moves x only, while a lone scale value applies to both axes.
  // For rotate(90 16 8) the point (16, 0) lies at (0, -8) from the centre, turns to (8, 0) and
  // ends at (24, 8). The matrix row gives x = 1 + 3 + 5 = 9 and y = 2 + 4 + 6 = 12. A list of
  // separators alone changes nothing.
  const std::vector<Case> cases = {
      {"translate(10) scale(2)", {1, 1}, {12, 2}},
      {"translate(10,0)scale(2 3)", {1, 1}, {12, 3}},
      {"rotate(90 16 8)", {16, 0}, {24, 8}},
      {"rotate(90, 5)", {1, 0}, {0, 1}},  // a lone second number is ignored
      {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
      {"skewX(45)", {0, 2}, {2, 2}},
      {"skewY(45)", {2, 0}, {2, 2}},
      {" , ", {3, 4}, {3, 4}},
  };
  for (const Case& c : cases) {
    // The point under test opens the path. The line to 100 100 is only there because a stroke
    // needs at least two points to be kept.
    const std::string body = "<g transform=\"" + std::string(c.transform) + "\"><path d=\"M" +
                             std::to_string(c.from.x) + " " + std::to_string(c.from.y) +
                             " L100 100\"/></g>";
    const Geom g = parsed(in_svg(body));
    ASSERT_EQ(g.strokes.size(), 1u) << c.transform;
    // Sines, cosines and tangents of these angles are not exact in floating point, hence the
    // tolerance.
    EXPECT_NEAR(g.strokes[0].points[0].x, c.to.x, 1e-4f) << c.transform;
    EXPECT_NEAR(g.strokes[0].points[0].y, c.to.y, 1e-4f) << c.transform;
  }

  // The inherited matrix applies after the element's own.
  const Geom nested = parsed(
      in_svg("<g transform=\"translate(10)\"><path transform=\"scale(2)\" d=\"M1 1 L2 2\"/></g>"));
  // Scaling first gives (2, 2) and then (12, 2); in the opposite order the result would be (22,
  // 2).
  EXPECT_EQ(nested.strokes[0].points[0], (Point{12, 2}));
  // The view box offset applies to points before the root's own transform.
  const Geom offset = parsed(
      "<svg viewBox=\"-1 -1 32 16\" transform=\"scale(2)\" stroke=\"currentColor\">"
      "<path d=\"M1 1 L2 2\"/></svg>");
  // Removing the origin of -1,-1 moves (1, 1) to (2, 2), which the scale then doubles to (4, 4).
  // Scaling first would give (3, 3).
  EXPECT_EQ(offset.strokes[0].points[0], (Point{4, 4}));
}

TEST(IconParse, ShapesBecomeOutlines) {
  struct Case {
    std::string_view body;
    std::vector<std::size_t> points;  // per stroke
    Point first;
  };
  // Closed outlines have one point more than they have corners: five for the rect, whose rx has no
  // effect, and four for the three-cornered polygon. Circles and ellipses have 33 points, that is
  // 32 segments, starting at the rightmost point: cx 16 plus r 2 gives 18. A zero or missing
  // radius and a polyline of one point draw nothing, without an error. A second M in a path starts
  // a second stroke.
  const std::vector<Case> cases = {
      {"<line x1=\"1\" y1=\"2\" x2=\"3px\" y2=\"4\"/>", {2}, {1, 2}},
      {"<line x2=\"3\" x2=\"5\"/>", {2}, {0, 0}},  // missing counts 0, the last one counts
      {"<rect x=\"1\" y=\"1\" width=\"4\" height=\"2\" rx=\"1\"/>", {5}, {1, 1}},
      {"<circle cx=\"16\" cy=\"8\" r=\"0\"/>", {}, {}},
      {"<circle cx=\"16\" cy=\"8\" r=\"2\"/>", {33}, {18, 8}},
      {"<ellipse cx=\"16\" cy=\"8\" rx=\"4\" ry=\"2\"/>", {33}, {20, 8}},
      {"<ellipse cx=\"16\" cy=\"8\" rx=\"4\"/>", {}, {}},
      {"<polyline points=\"1,2 3,4 5,6\"/>", {3}, {1, 2}},
      {"<polyline points=\"1 2\"/>", {}, {}},
      {"<polygon points=\"0 0 4 0 4 4\"/>", {4}, {0, 0}},
      {"<path d=\"\"/><path/>", {}, {}},
      {"<path d=\"M0 0 L1 0 M2 2 L3 3\"/>", {2, 2}, {0, 0}},
  };
  for (const Case& c : cases) {
    const Geom g = parsed(in_svg(c.body));
    // The length of the list is the expected number of strokes, so an empty list means that
    // nothing is drawn. The check must stop the test, because the loop below indexes the strokes
    // by it.
    ASSERT_EQ(g.strokes.size(), c.points.size()) << c.body;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(g.strokes[i].points.size(), c.points[i]) << c.body;
    }
    if (!c.points.empty()) {
      EXPECT_EQ(g.strokes[0].points[0], c.first) << c.body;
    }
  }

  // A circle is open: its last point meets the first up to rounding.
  const Geom circle = parsed(in_svg("<circle cx=\"16\" cy=\"8\" r=\"2\"/>"));
  EXPECT_NEAR(circle.strokes[0].points.back().x, 18.0f, 1e-5f);
  EXPECT_NEAR(circle.strokes[0].points.back().y, 8.0f, 1e-5f);
}

TEST(IconParse, PaintValues) {
  struct Case {
    std::string_view value;
    // False means the value was understood and asks for no stroke, which is not the same as a
    // refused value.
    bool stroked;
    Paint paint;
  };
  // Short hex digits are doubled, so #f008 has alpha 0x88 = 136 and its red, multiplied by that
  // alpha, is 136 too. Channels are rounded and limited to 0 to 255: 300, -5 and 127.5 become 255,
  // 0 and 128. An rgba alpha up to 1 is a fraction, so 0.5 gives 128, while a larger one is on the
  // 0 to 255 scale: 2 stays 2, and 300 is limited to 255. The fourth value of rgb( is ignored. The
  // word transparent means no stroke, but a colour with zero alpha still counts as one.
  const std::vector<Case> cases = {
      {"none", false, {}},
      {" Transparent ", false, {}},
      {"CurrentColor", true, Paint::current()},
      {"white", true, Paint::of(Color32::rgb(255, 255, 255))},
      {"BLACK", true, Paint::of(Color32::rgb(0, 0, 0))},
      {"#aBc", true, Paint::of(Color32::rgb(170, 187, 204))},
      {"#f008", true, Paint::of(Color32::premultiplied(136, 0, 0, 136))},
      {"#3cb1ff", true, Paint::of(Color32::rgb(0x3c, 0xb1, 0xff))},
      {"#ff000080", true, Paint::of(Color32::premultiplied(128, 0, 0, 128))},
      {"#ff000000", true, Paint::of(Color32::transparent())},
      {"rgb(300, -5, 127.5)", true, Paint::of(Color32::rgb(255, 0, 128))},
      {"rgb(1 2 3 4)", true, Paint::of(Color32::rgb(1, 2, 3))},
      {"rgba(255,0,0,0.5)", true, Paint::of(Color32::premultiplied(128, 0, 0, 128))},
      {"rgba(255,0,0,1)", true, Paint::of(Color32::rgb(255, 0, 0))},
      {"rgba(255,0,0,2)", true, Paint::of(Color32::premultiplied(2, 0, 0, 2))},
      {"rgba(255,0,0,300)", true, Paint::of(Color32::rgb(255, 0, 0))},
      {"rgba(255,0,0,-1)", true, Paint::of(Color32::transparent())},
      {"rgba(9,9,9,0)", true, Paint::of(Color32::transparent())},
  };
  for (const Case& c : cases) {
    // Three outcomes are possible: an error, a success without paint, and a success with one. The
    // two checks below settle which it is before the paint is read.
    Fallible<std::optional<Paint>> p = parse_paint(c.value);
    ASSERT_TRUE(p.ok()) << c.value << ": " << p.error();
    ASSERT_EQ(p.value().has_value(), c.stroked) << c.value;
    if (c.stroked) {
      EXPECT_EQ(*p.value(), c.paint) << c.value;
    }
  }
}

TEST(IconParse, TagsAttributesAndReferences) {
  // Covers spaces around '=', a double quote inside single quotes, names with ':' and '-', and a
  // '/' that cuts an unquoted value short.
  Fallible<std::vector<Tag>> tags =
      tokenize("<svg:a B=1 C = 'x\"y' d/><x-y e=z/f></x-y><p q=\"&amp;lt;\">");
  ASSERT_TRUE(tags.ok()) << tags.error();
  const std::vector<Tag>& t = tags.value();
  // The entries are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].name, "svg:a");
  EXPECT_EQ(t[0].kind, Tag::Kind::SelfClosing);
  EXPECT_EQ(t[0].attributes, (Attributes{{"b", "1"}, {"c", "x\"y"}}));  // "d" has no value
  EXPECT_EQ(t[1].kind, Tag::Kind::SelfClosing);  // the "/" after an unquoted value counts
  EXPECT_EQ(t[1].attributes, (Attributes{{"e", "z"}}));
  EXPECT_EQ(t[2].kind, Tag::Kind::Closing);
  EXPECT_EQ(t[3].kind, Tag::Kind::Open);
  // Decoding makes a single pass: the "&" that comes out of "&amp;" is not joined with "lt;" to
  // form a new reference.
  EXPECT_EQ(t[3].attributes, (Attributes{{"q", "&lt;"}}));

  struct Case {
    std::string_view text;
    std::string_view decoded;
  };
  // A reference that cannot be decoded is left as written. That covers a surrogate, a code point
  // above 0x10FFFF, missing digits, a letter in a decimal number and an unknown name. 4294967296
  // is 2 to the power of 32, which would wrap to 0 in a 32-bit value. In "a&&lt;b" the first "&"
  // stays as it is and does not swallow the reference after it.
  const std::vector<Case> cases = {
      {"&amp;lt;", "&lt;"},
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#xD800;&#x110000;&#4294967296;&#;&#x;&#1a;",
       "&#xD800;&#x110000;&#4294967296;&#;&#x;&#1a;"},
      {"&nbsp;", "&nbsp;"},
      {"a&&lt;b", "a&&lt;b"},
      {"tail & no end", "tail & no end"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_entities(c.text), c.decoded) << c.text;
}

TEST(IconParse, StyleMergeAndNumberAttributes) {
  // The declarations of the first style attribute go after the plain attributes, trimmed and with
  // lower-case names. A piece without a colon is dropped, and so is the second style.
  const Attributes merged = merge_style({{"stroke", "red"},
                                         {"style", " Stroke-Width : 2 ;nocolon; stroke:none"},
                                         {"style", "stroke:blue"},
                                         {"x", "1"}});
  // Both stroke entries remain, because merging appends and does not replace. Lookups therefore
  // have to prefer the last entry for a declaration to win over an attribute.
  EXPECT_EQ(merged,
            (Attributes{{"stroke", "red"}, {"x", "1"}, {"stroke-width", "2"}, {"stroke", "none"}}));

  // The last x counts and its px suffix is cut off, giving 2.5, while a suffix without a number
  // before it is an error.
  const Attributes a = {{"x", "1"}, {"x", "2.5px"}, {"y", "px"}};
  EXPECT_EQ(attr_f32(a, "x").value(), 2.5f);
  // A missing attribute is a success without a value, so the caller can choose its own default.
  EXPECT_FALSE(attr_f32(a, "z").value().has_value());
  EXPECT_EQ(attr_f32(a, "y").error(), "expected a number in px");
}

}  // namespace
}  // namespace dobrix::icons
