/*
 * Lets an integer field work on either the host's parameter or the kit's value, chosen by whether
 * the host automates. Callers get the shown value from `bound_value` first and pass it to
 * `edit_bound`.
 */
#include "instrument/ui/sound/bound_field.h"

#include "instrument/ui/host/host.h"

namespace dobrix::sound {

std::int32_t bound_value(HostSurface& host, ParamKey key, std::int32_t kit_value) {
  return host.automates() ? host_i32(host, key) : kit_value;
}

std::int32_t edit_bound(const varne::Ui& ui, View& view, varne::WidgetId id,
                        const varne::Rect& rect, std::int32_t shown, std::int32_t min,
                        std::int32_t max, std::int32_t reset, std::string_view text,
                        varne::Color32 color, ParamKey key, HostSurface& host, I32Parser parser,
                        bool& changed) {
  if (!host.automates()) {
    return edit_i32_parsed(ui, view, id, rect, shown, min, max, reset, text, color, true, parser,
                           changed);
  }
  const std::int32_t n = edit_host_parsed(ui, view, id, rect, shown, min, max, reset, text, color,
                                          key, host, parser, changed);
  // Unchanged values are not sent, so merely drawing the field writes nothing to the host.
  if (n != shown) host.set_plain(key, static_cast<double>(n));
  return n;
}

}  // namespace dobrix::sound
