/*
 * Turns a menu kind into the rows to show by visiting the variant held inside it. `popup_items`
 * wraps references to the view, kit and host in a visitor, and `std::visit` picks the overload for
 * the alternative in use. The settings kinds, macro control and glide have overloads of their own;
 * other kinds fall to a template that hands the whole kind to the sound page's builder.
 */
#include "instrument/ui/frame/popup_items.h"

#include <cstddef>
#include <string>
#include <variant>

#include "instrument/ui/macros/macro_lists.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/pages/settings_menus.h"
#include "instrument/ui/sound/sound_menus.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

// Holds references only, so it must not outlive the call that built it. `kind` is kept beside the
// visited alternative because the template overload passes on the whole kind.
struct PopupRows {
  const View& view;
  const Patch& kit;
  HostSurface& host;
  const MenuKind& kind;

  std::vector<widgets::MenuItem> operator()(const MenuKind::UiScale&) const {
    std::vector<widgets::MenuItem> items;
    for (std::uint16_t p : theme::SCALE_CHOICES) {
      widgets::MenuItem item;
      item.label = std::to_string(p) + "%";
      // An exact match: a scale that is not among the choices leaves every row unchecked.
      item.checked = p == view.scale_percent;
      items.push_back(std::move(item));
    }
    return items;
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::MidiDevice&) const {
    return settings::midi_device_items(host);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::MidiChannel&) const {
    return settings::midi_channel_items(kit.midi_channel);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::AudioDevice&) const {
    return settings::audio_device_items(host);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::SampleRate&) const {
    return settings::sample_rate_items(host);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::BufferSize&) const {
    return settings::buffer_size_items(host);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::LeftChannel&) const {
    return settings::audio_channel_items(host, settings::Side::Left);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::RightChannel&) const {
    return settings::audio_channel_items(host, settings::Side::Right);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::MacroCc& k) const {
    return macros::cc_items(kit, k.macro);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::Glide& k) const {
    return macros::glide_items(kit, k.sound);
  }
  std::vector<widgets::MenuItem> operator()(const MenuKind::KeysPlay&) const {
    return settings::keys_play_items(keys::get().trigger_play);
  }
  // The sound page's menus, and the tree menus, which answer empty there.
  template <class K>
  std::vector<widgets::MenuItem> operator()(const K&) const {
    // An exact non-template overload wins over this one, so a new kind without its own overload
    // still compiles and lands here.
    return sound::menu_items(kit, view.page == 0 ? view.pad : 0, kind);
  }
};

}  // namespace

std::vector<widgets::MenuItem> popup_items(const View& view, const Patch& kit, HostSurface& host,
                                           const MenuKind& kind) {
  // The temporary visitor lives until the visit returns, which keeps its references valid.
  return std::visit(PopupRows{view, kit, host, kind}, kind.which);
}

}  // namespace dobrix
