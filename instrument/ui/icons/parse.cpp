/*
 * Turns SVG text into a flat list of strokes by walking its tags once in document order. A tag
 * that is not a closing one resolves its style from the enclosing container's, and a shape then
 * adds its strokes with that style. An opened container makes its style current until a closing
 * tag brings back the one before. The first svg element sets the frame, and the first problem ends
 * the parse.
 */
#include "instrument/ui/icons/parse.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/icons/attributes.h"
#include "instrument/ui/icons/paint_value.h"
#include "instrument/ui/icons/scan.h"
#include "instrument/ui/icons/shapes.h"
#include "instrument/ui/icons/tag.h"
#include "instrument/ui/icons/transform.h"

namespace dobrix::icons {
namespace {

using GeomResult = Fallible<Geom>;

// Elements that hold no others: they push no style and their closing tags are ignored.
bool is_leaf(std::string_view name) {
  constexpr std::array<std::string_view, 10> kLeaves = {
      "use", "path", "line", "rect", "desc", "title", "circle", "polygon", "ellipse", "polyline"};
  return std::find(kLeaves.begin(), kLeaves.end(), name) != kLeaves.end();
}

// The element's style from the inherited one and its merged attributes, walked in order.
Fallible<Style> resolve_style(const Style& inherited, const Attributes& merged) {
  using Result = Fallible<Style>;
  // Starting from a copy means that whatever the attributes leave out is inherited.
  Style style = inherited;
  std::optional<Matrix> local;
  for (const auto& [name, value] : merged) {
    if (name == "stroke") {
      Fallible<std::optional<Paint>> paint = parse_paint(value);
      if (!paint) return Result::failure(paint.error());
      // "none" clears the flag but leaves the inherited paint in place; a later paint deeper in
      // the tree sets both again.
      style.stroke = paint.value().has_value();
      if (paint.value()) style.paint = *paint.value();
    } else if (name == "transform") {
      Fallible<Matrix> m = parse_transform(value);
      if (!m) return Result::failure(m.error());
      // Held back until the loop ends, so that a repeated transform replaces the earlier one
      // instead of being multiplied with it.
      local = m.value();
    } else if (name == "stroke-width") {
      Fallible<float> w = number_value(value);
      if (!w) return Result::failure(w.error());
      style.width = w.value();
    } else if (name == "stroke-opacity") {
      Fallible<float> o = number_value(value);
      if (!o) return Result::failure(o.error());
      // Opacity multiplies where paint and width replace: 0.5 inside a parent of 0.5 gives 0.25.
      style.opacity *= std::clamp(o.value(), 0.0f, 1.0f);
    }
  }
  // With the parent's matrix on the left, a point goes through the element's own transform first
  // and then the parent's.
  if (local) style.matrix = inherited.matrix * *local;
  return style;
}

// The first "svg" element's view box: sets the geometry's frame and moves the element's space so
// that its minimum corner lands on (0, 0).
std::optional<std::string> apply_view_box(const Attributes& attributes, Style& style, Geom& geom) {
  const std::optional<std::string_view> value = last_attribute(attributes, "viewbox");
  if (!value) return "icon missing viewBox";
  Fallible<std::vector<float>> nums = numbers(*value);
  if (!nums) return nums.error();
  const std::vector<float>& v = nums.value();
  if (v.size() != 4) return "bad viewBox " + std::string(*value);
  // Keeps the size of a parsed icon above zero, because draw() divides by it.
  if (!(v[2] > 0.0f && v[3] > 0.0f)) return "viewBox size must be positive";
  geom.origin = {v[0], v[1]};
  geom.size = {v[2], v[3]};
  // On the right, so the shift acts before the element's own transform. With viewBox "10 20 32 16"
  // and no transform, the point (10, 20) lands on (0, 0).
  style.matrix = style.matrix * Matrix::translate(-v[0], -v[1]);
  return std::nullopt;
}

}  // namespace

GeomResult parse(std::string_view text) {
  Fallible<std::vector<Tag>> tags = tokenize(text);
  if (!tags) return GeomResult::failure(tags.error());
  Geom geom;
  bool have_view_box = false;
  // An explicit stack: nesting depth costs memory, never call depth.
  std::vector<Style> stack;
  // The style of the innermost open container. The stack holds the styles outside it, one for each
  // open container.
  Style current;
  for (const Tag& tag : tags.value()) {
    const bool leaf = is_leaf(tag.name);
    if (tag.kind == Tag::Kind::Closing) {
      // A leaf pushed nothing when it opened, so popping for "</path>" would drop the style of the
      // container around it.
      if (leaf) continue;
      // Only depth is tracked: a closing tag ends the innermost container whatever its name.
      if (stack.empty()) return GeomResult::failure("extra </" + tag.name + ">");
      current = stack.back();
      stack.pop_back();
      continue;
    }
    Fallible<Style> resolved = resolve_style(current, merge_style(tag.attributes));
    if (!resolved) return GeomResult::failure(resolved.error());
    Style& style = resolved.value();
    // Has to run before the shape and stack steps below, so that the children inherit the shifted
    // matrix.
    if (tag.name == "svg" && !have_view_box) {
      if (std::optional<std::string> error = apply_view_box(tag.attributes, style, geom)) {
        return GeomResult::failure(*error);
      }
      have_view_box = true;
    }
    if (is_shape(tag.name)) {
      if (std::optional<std::string> error = add_shape(tag, style, geom)) {
        return GeomResult::failure(*error);
      }
    }
    // Only an opened container is ended by a later closing tag. Other tags must leave the current
    // style alone, or it would leak to their siblings.
    if (tag.kind == Tag::Kind::Open && !leaf) {
      stack.push_back(current);
      current = style;
    }
  }
  if (!have_view_box) return GeomResult::failure("icon missing viewBox");
  return geom;
}

}  // namespace dobrix::icons
