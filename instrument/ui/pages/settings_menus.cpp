/*
 * Builds the rows of the settings menus with the current choice checked, and applies a picked row
 * by its index. The builder and the apply function of one setting share a row order, so a change
 * to one needs the same change in the other. Device names are read back from the built rows, while
 * sample rates and buffer sizes are asked from the host again. Host audio choices and the MIDI
 * device are set first and then passed to a remember call; the MIDI channel goes into the kit and
 * the play mode into the keys settings.
 */
#include "instrument/ui/pages/settings_menus.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "instrument/ui/prefs/keys_cache.h"

namespace dobrix::settings {

namespace {

// The index is cast to keys::TriggerPlay in both directions, so the order here must follow that
// enum.
constexpr std::array<std::string_view, 3> kPlayNames = {"normal", "ricochet", "reversed"};
constexpr std::uint8_t kMidiChannels = 16;

widgets::MenuItem settings_row(std::string label, bool checked) {
  widgets::MenuItem item;
  item.label = std::move(label);
  item.checked = checked;
  return item;
}

}  // namespace

std::vector<widgets::MenuItem> audio_device_items(HostSurface& host) {
  const std::optional<std::string> current = host.audio_device();
  std::vector<widgets::MenuItem> items{settings_row("system default", !current)};
  for (std::string& name : host.audio_devices()) {
    // Compared before the move below, after which the name's content is unspecified.
    const bool checked = current == name;
    items.push_back(settings_row(std::move(name), checked));
  }
  return items;
}

std::vector<widgets::MenuItem> sample_rate_items(HostSurface& host) {
  const std::uint32_t current = host.audio_sample_rate();
  std::vector<widgets::MenuItem> items;
  for (std::uint32_t rate : host.audio_sample_rates()) {
    items.push_back(settings_row(std::to_string(rate) + " Hz", rate == current));
  }
  return items;
}

std::vector<widgets::MenuItem> buffer_size_items(HostSurface& host) {
  const std::optional<std::uint32_t> current = host.audio_buffer_size();
  std::vector<widgets::MenuItem> items;
  for (std::optional<std::uint32_t> size : host.audio_buffer_sizes()) {
    // An empty size is a choice of its own. Two empty optionals compare equal, so the default row
    // is checked when the host has no fixed size.
    items.push_back(settings_row(size ? std::to_string(*size) : "default", size == current));
  }
  return items;
}

std::vector<widgets::MenuItem> audio_channel_items(HostSurface& host, Side side) {
  const std::size_t current =
      side == Side::Left ? host.audio_left_channel() : host.audio_right_channel();
  // At least one row, even if the host reports no channels; this also keeps n - 1 from wrapping
  // around.
  const std::size_t n = std::max<std::size_t>(host.audio_device_channels(), 1);
  // A channel beyond the device's last one checks the last row: channel index 5 on a device with
  // two channels checks "2".
  const std::size_t shown = std::min(current, n - 1);
  std::vector<widgets::MenuItem> items;
  for (std::size_t k = 0; k < n; ++k) items.push_back(settings_row(std::to_string(k + 1), k == shown));
  return items;
}

std::vector<widgets::MenuItem> midi_device_items(HostSurface& host) {
  const std::optional<std::string> current = host.midi_device();
  // Three states share one optional: "*" is all devices, empty is none, and anything else is a
  // device name.
  std::vector<widgets::MenuItem> items{settings_row("all", current == "*"),
                                       settings_row("none", !current)};
  for (std::string& name : host.midi_devices()) {
    const bool checked = current == name;
    items.push_back(settings_row(std::move(name), checked));
  }
  return items;
}

std::vector<widgets::MenuItem> midi_channel_items(std::uint8_t channel) {
  // Row index and channel number are the same here, with 0 for all, which lets apply_midi_channel
  // store the row directly.
  std::vector<widgets::MenuItem> items{settings_row("all", channel == 0)};
  for (std::uint8_t n = 1; n <= kMidiChannels; ++n) {
    items.push_back(settings_row(std::to_string(n), channel == n));
  }
  return items;
}

std::vector<widgets::MenuItem> keys_play_items(keys::TriggerPlay current) {
  std::vector<widgets::MenuItem> items;
  for (std::size_t i = 0; i < kPlayNames.size(); ++i) {
    items.push_back(
        settings_row(std::string(kPlayNames[i]), current == static_cast<keys::TriggerPlay>(i)));
  }
  return items;
}

void apply_audio_device(HostSurface& host, std::size_t row,
                        const std::vector<widgets::MenuItem>& items) {
  if (row >= items.size()) return;
  std::optional<std::string> name;
  // Row 0 keeps the name empty, as its label is a caption and not a device.
  if (row > 0) name = items[row].label;
  host.set_audio_device(name);
  host.remember_audio_device(name);
}

void apply_sample_rate(HostSurface& host, std::size_t row) {
  const std::vector<std::uint32_t> rates = host.audio_sample_rates();
  // The list is fetched anew, so it may be shorter than the one the menu was built from; a row
  // past its end does nothing.
  if (row >= rates.size()) return;
  host.set_audio_sample_rate(rates[row]);
  host.remember_sample_rate(rates[row]);
}

void apply_buffer_size(HostSurface& host, std::size_t row) {
  const std::vector<std::optional<std::uint32_t>> sizes = host.audio_buffer_sizes();
  if (row >= sizes.size()) return;
  host.set_audio_buffer_size(sizes[row]);
  host.remember_buffer(sizes[row]);
}

void apply_audio_channel(HostSurface& host, Side side, std::size_t row) {
  if (side == Side::Left) {
    host.set_audio_left_channel(row);
  } else {
    host.set_audio_right_channel(row);
  }
  // The route is remembered as a pair, so both sides are read back from the host after the change
  // to one.
  const std::size_t left = host.audio_left_channel();
  host.remember_audio_route(left, host.audio_right_channel());
}

void apply_midi_device(HostSurface& host, std::size_t row,
                       const std::vector<widgets::MenuItem>& items) {
  if (row >= items.size()) return;
  std::optional<std::string> name;
  // Row 1 falls through with an empty name, which means none; the devices start at row 2.
  if (row == 0) {
    name = "*";
  } else if (row >= 2) {
    name = items[row].label;
  }
  host.set_midi_device(name);
  host.remember_midi_device(name);
}

void apply_midi_channel(Patch& kit, HostSurface& host, std::size_t row, bool& changed) {
  // A row past the end is capped, not ignored: row 20 gives channel 16.
  kit.midi_channel = static_cast<std::uint8_t>(std::min<std::size_t>(row, kMidiChannels));
  host.set_midi_channel(kit.midi_channel);
  changed = true;
}

void apply_keys_play(std::size_t row) {
  // Keeps the cast below within the three named modes.
  if (row >= kPlayNames.size()) return;
  keys::update(keys::SetPlay{static_cast<keys::TriggerPlay>(row)});
}

}  // namespace dobrix::settings
