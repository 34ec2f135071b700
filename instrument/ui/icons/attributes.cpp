/*
 * Reads an element's attributes with its style declarations taken into account. merge_style puts
 * the declarations after the plain attributes, and last_attribute searches from the back, so on a
 * merged list a declaration wins. attr_f32 keeps two cases apart: an absent attribute is a success
 * holding none, an unreadable number is a failure.
 */
#include "instrument/ui/icons/attributes.h"

#include <string>

#include "framework/utils/unicode_text.h"
#include "instrument/ui/icons/ascii_text.h"
#include "instrument/ui/icons/scan.h"

namespace dobrix::icons {

Attributes merge_style(const Attributes& attributes) {
  Attributes merged;
  merged.reserve(attributes.size());
  const std::string* style = nullptr;
  for (const auto& [name, value] : attributes) {
    if (name != "style") {
      merged.emplace_back(name, value);
    } else if (style == nullptr) {
      style = &value;
    }
  }
  if (style == nullptr) return merged;
  std::string_view rest = *style;
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    // Without a semicolon the piece is all that remains, so the last declaration needs no
    // terminator.
    const std::string_view piece = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    const std::size_t colon = piece.find(':');
    // Skips pieces that declare nothing, such as the empty one between two semicolons. Only the
    // first colon splits, so a value may contain more.
    if (colon == std::string_view::npos) continue;
    merged.emplace_back(ascii_lower(varne::trim_white_space(piece.substr(0, colon))),
                        std::string(varne::trim_white_space(piece.substr(colon + 1))));
  }
  return merged;
}

// The returned view points into `attributes` and must not outlive it.
std::optional<std::string_view> last_attribute(const Attributes& attributes,
                                               std::string_view name) {
  for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

Fallible<float> number_value(std::string_view value) {
  Scan scan{value};
  if (const std::optional<float> v = scan.number()) return *v;
  return Fallible<float>::failure("expected a number in " + std::string(value));
}

Fallible<std::optional<float>> attr_f32(const Attributes& attributes, std::string_view name) {
  using Result = Fallible<std::optional<float>>;
  const std::optional<std::string_view> value = last_attribute(attributes, name);
  if (!value) return Result(std::optional<float>());
  Fallible<float> v = number_value(*value);
  if (!v) return Result::failure(v.error());
  return Result(std::optional<float>(v.value()));
}

}  // namespace dobrix::icons
