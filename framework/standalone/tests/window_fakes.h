#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/standalone/audio_controls.h"

namespace dobrix::varne_standalone::testing {

// Output and input sides that record what the window and the menus asked of them.
class FakeOutput final : public OutputControls {
 public:
  bool is_enabled() const override { return enabled; }
  void set_enabled(bool on) override { enabled = on; }
  std::optional<std::string> current_name() const override { return name; }
  void set_device(std::optional<std::string> n) override { devices.push_back(std::move(n)); }
  std::uint32_t route_word() const override { return route; }
  void set_channel_route(ChannelRoute r) override { route = r.word(); }
  std::size_t layout_index() const override { return layout; }
  void set_bus_layout(std::size_t index) override { layouts.push_back(index); }

  bool enabled = true;
  std::optional<std::string> name;
  std::vector<std::optional<std::string>> devices;
  std::uint32_t route = ChannelRoute::pair(0, 1).word();
  std::size_t layout = 0;
  std::vector<std::size_t> layouts;
};

class FakeInput final : public InputControls {
 public:
  bool is_enabled() const override { return active; }
  void set_enabled(bool on) override { requests.push_back(on); }
  std::optional<std::string> current_name() const override { return std::nullopt; }
  void set_device(std::optional<std::string> n) override { devices.push_back(std::move(n)); }
  std::uint32_t route_word() const override { return route; }
  void set_channel_route(ChannelRoute r) override { route = r.word(); }

  bool active = false;  // only the worker changes it
  std::vector<bool> requests;
  std::vector<std::optional<std::string>> devices;
  std::uint32_t route = 0;
};

}  // namespace dobrix::varne_standalone::testing
