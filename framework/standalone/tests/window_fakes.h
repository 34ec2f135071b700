#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/editor.h"
#include "framework/standalone/audio_controls.h"
#include "framework/standalone/window_shell.h"

namespace dobrix::varne_standalone::testing {

// Output and input sides that record what the window and the menus asked of them.
class FakeOutput final : public OutputControls {
 public:
  bool is_enabled() const override { return enabled; }
  void set_enabled(bool on) override { enabled = on; }
  std::optional<std::string> current_name() const override { return name; }
  // Only logged: `current_name` keeps returning `name` until the test changes it, so a request and
  // its effect stay separate.
  void set_device(std::optional<std::string> n) override { devices.push_back(std::move(n)); }
  std::uint32_t route_word() const override { return route; }
  // Takes effect at once, kept as the packed word that `route_word` hands back.
  void set_channel_route(ChannelRoute r) override { route = r.word(); }
  std::size_t layout_index() const override { return layout; }
  // Logged without touching `layout`, so `layout_index` still reports the old layout after a
  // request.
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
  // Unlike the output side, a request does not switch anything: `is_enabled` follows `active`,
  // which a test flips itself to play the worker's part.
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

// A window whose content size the test sets; records the sizes asked of it.
class FakeWindow final : public windowed::WindowShell {
 public:
  void set_resizable(bool on) override { resizable = on; }
  void set_content_limits(windowed::Size lo, windowed::Size hi) override {
    min = lo;
    max = hi;
  }
  // Pinning shows up as equal limits; `content` and `resizes` stay as they were.
  void pin_content_size(windowed::Size size) override { min = max = size; }
  // Logs the size and also adopts it, so the next `content_logical_size` call reports what was
  // just asked for.
  void resize_content(windowed::Size size) override {
    resizes.push_back(size);
    content = size;
  }
  std::optional<windowed::Size> content_logical_size() const override { return content; }

  bool resizable = false;
  windowed::Size min{0, 0};
  windowed::Size max{0, 0};
  // Empty until a test sets it or a resize arrives.
  std::optional<windowed::Size> content;  // strip included
  std::vector<windowed::Size> resizes;
};

// An editor that takes any size (or snaps it to tens), and counts what it was asked.
class FakeEditor final : public varne::Editor {
 public:
  varne::EditorSize size() const override { return current; }
  void open(const varne::ParentWindow&, const varne::PluginContext&) override { ++opened; }
  void close() override {}
  void idle(std::chrono::nanoseconds step) override { idles.push_back(step); }
  bool wants_idle() const override { return true; }
  bool set_size(std::uint32_t w, std::uint32_t h) override {
    // Logged before the `accept` check, so refused sizes are in the list too.
    asked.push_back({w, h});
    if (!accept) return false;
    // Integer division rounds down to tens: a request for 457 by 333 gives 450 by 330. The call
    // still returns true, so a caller has to read `size()` to learn what it really got. The limits
    // below are not applied here.
    current = snap ? varne::EditorSize{w / 10 * 10, h / 10 * 10} : varne::EditorSize{w, h};
    return true;
  }
  bool can_resize() const override { return true; }
  bool can_maximize() const override { return false; }
  varne::EditorSize min_size() const override { return {100, 80}; }
  varne::EditorSize max_size() const override { return {2000, 1500}; }
  std::optional<varne::EditorSize> size_increment() const override { return std::nullopt; }
  std::optional<varne::EditorSize> aspect_ratio() const override { return std::nullopt; }
  bool prefers_pow2() const override { return false; }
  void set_scale_factor(double) override {}
  void set_uses_system_scale(bool) override {}
  void state_changed() override {}
  std::optional<varne::EditorScreenshot> screenshot(
      const std::shared_ptr<varne::Params>&) override {
    return std::nullopt;
  }

  varne::EditorSize current{400, 300};
  bool accept = true;
  bool snap = false;
  int opened = 0;
  std::vector<varne::EditorSize> asked;
  std::vector<std::chrono::nanoseconds> idles;
};

}  // namespace dobrix::varne_standalone::testing
