/*
 * Keeps the chosen editor scale in a small JSON file and weighs it against the current screen.
 * Values pass through `snap` on the way in and on the way out, so callers of `saved` get an entry
 * of the scale list even if the file was edited by hand.
 */
#include "instrument/ui/prefs/ui_prefs.h"

#include <cstdlib>

#include "instrument/core/json_map.h"
#include "instrument/ui/prefs/current_screen.h"
#include "instrument/ui/prefs/prefs_file.h"
#include "instrument/ui/theme/screen_fit.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::ui_prefs {

namespace {

constexpr std::string_view kUiFile = "ui.json";
constexpr std::string_view kUiWhat = "UI scale";
constexpr std::uint16_t kUnknownScreenScale = 90;

}  // namespace

std::uint16_t snap(std::uint16_t percent) {
  std::uint16_t best = theme::SCALE_CHOICES.front();
  for (const std::uint16_t choice : theme::SCALE_CHOICES) {
    // The list ascends, so a strictly nearer entry is needed to move past a tie.
    if (std::abs(int(choice) - int(percent)) < std::abs(int(best) - int(percent))) best = choice;
  }
  return best;
}

std::optional<std::uint16_t> saved() {
  std::optional<std::uint16_t> scale;
  // A missing or null "scale" leaves the local empty and still counts as a good read.
  const bool read = prefs::read_prefs(kUiFile, kUiWhat, [&](JsonNode document) {
    return read_record(
        document,
        {defaulted("scale", [&](JsonNode v) { return read_optional(v, scale, read_u16); })});
  });
  if (!read || !scale) return std::nullopt;
  return snap(*scale);
}

void remember(std::uint16_t percent) {
  const std::uint16_t scale = snap(percent);
  // The comparison is with the snapped value, so a file holding 103 already counts as 100 and is
  // not rewritten.
  if (saved() == scale) return;
  JsonValue document = JsonValue::object();
  document.add("scale", JsonValue::from_uint(scale));
  (void)prefs::save_prefs(kUiFile, kUiWhat, document);
}

bool scale_fits(std::uint16_t percent) {
  std::optional<theme::Screen> screen = current_screen();
  return !screen || theme::fits_screen(*screen, percent);
}

std::uint16_t opening_scale() {
  const std::optional<std::uint16_t> scale = saved();
  const std::optional<theme::Screen> screen = current_screen();
  // With no screen to measure against, a saved scale is taken without a fit check.
  if (!screen) return scale.value_or(kUnknownScreenScale);
  if (scale && theme::fits_screen(*screen, *scale)) return *scale;
  return theme::scale_for_screen(*screen);
}

}  // namespace dobrix::ui_prefs
