/*
 * Reads the text of a transform list into one matrix. parse_transform moves a single index through
 * the text, cuts out a name and its bracketed arguments, has transform_function build the matrix
 * for them and multiplies that onto the product so far. The first failure ends the walk and is
 * returned, so no partial matrix comes out; text without functions gives the default-constructed
 * Matrix.
 */
#include "instrument/ui/icons/transform.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "instrument/ui/icons/ascii_text.h"
#include "instrument/ui/icons/scan.h"

namespace dobrix::icons {
namespace {

constexpr float kDegrees = 0.017453292f;

// Only matrix insists on an exact count; the others need one value and ignore those they have no
// use for.
Fallible<Matrix> transform_function(std::string_view name, const std::vector<float>& v) {
  using Result = Fallible<Matrix>;
  const auto needs_value = [&] { return Result::failure(std::string(name) + " needs a value"); };
  if (name == "matrix") {
    if (v.size() != 6) return Result::failure("matrix needs 6 values");
    return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  if (name == "translate") {
    if (v.empty()) return needs_value();
    return Matrix::translate(v[0], v.size() > 1 ? v[1] : 0.0f);
  }
  if (name == "scale") {
    if (v.empty()) return needs_value();
    // A single value scales both axes: scale(2) gives 2 and 2, scale(2, 3) gives 2 and 3.
    return Matrix{v[0], 0.0f, 0.0f, v.size() > 1 ? v[1] : v[0], 0.0f, 0.0f};
  }
  if (name == "rotate") {
    if (v.empty()) return needs_value();
    const float a = v[0] * kDegrees;
    const Matrix turn{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0.0f, 0.0f};
    // A centre needs both of its coordinates; a lone second number is ignored.
    if (v.size() < 3) return turn;
    // Read right to left: centre to the origin, turn, back again. With rotate(90 10 0) the point
    // (12, 0) goes to (2, 0), (0, 2) and then (10, 2).
    return Matrix::translate(v[1], v[2]) * turn * Matrix::translate(-v[1], -v[2]);
  }
  if (name == "skewX") {
    if (v.empty()) return needs_value();
    return Matrix{1.0f, 0.0f, std::tan(v[0] * kDegrees), 1.0f, 0.0f, 0.0f};
  }
  if (name == "skewY") {
    if (v.empty()) return needs_value();
    return Matrix{1.0f, std::tan(v[0] * kDegrees), 0.0f, 1.0f, 0.0f, 0.0f};
  }
  return Result::failure("unsupported transform " + std::string(name));
}

}  // namespace

Fallible<Matrix> parse_transform(std::string_view value) {
  using Result = Fallible<Matrix>;
  Matrix local;
  std::size_t i = 0;
  const std::size_t n = value.size();
  while (true) {
    while (i < n && (is_xml_space(value[i]) || value[i] == ',')) ++i;
    if (i >= n) break;
    const std::size_t name_start = i;
    while (i < n && is_ascii_letter(value[i])) ++i;
    const std::string_view name = value.substr(name_start, i - name_start);
    while (i < n && is_xml_space(value[i])) ++i;
    // An empty name, or one cut short by a digit, also ends here, while spaces before the bracket
    // were skipped above.
    if (i >= n || value[i] != '(') return Result::failure("bad transform " + std::string(value));
    const std::size_t close = value.find(')', i + 1);
    if (close == std::string_view::npos) {
      return Result::failure("unclosed transform " + std::string(value));
    }
    Fallible<std::vector<float>> args = numbers(value.substr(i + 1, close - i - 1));
    if (!args) return Result::failure(args.error());
    Fallible<Matrix> t = transform_function(name, args.value());
    if (!t) return t;
    // Multiplying on the right keeps list order: "translate(10) scale(2)" takes x = 1 to 2 and
    // then to 12.
    local = local * t.value();
    i = close + 1;
  }
  return local;
}

}  // namespace dobrix::icons
