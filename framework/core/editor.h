#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varne {

class Params;
struct ParentWindow;
template <class P>
struct BasicPluginContext;
using PluginContext = BasicPluginContext<Params>;

// A width and height, in logical points unless said otherwise.
using EditorSize = std::pair<std::uint32_t, std::uint32_t>;

// An editor rendered off screen: RGBA bytes, top row first.
struct EditorScreenshot {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The editor object a plug-in builds; hosts size, open, close and notify it through these
// operations (in their fixed slot order), all on the main thread except `screenshot`, which runs
// on its caller's thread.
class Editor {
 public:
  virtual ~Editor() = default;

  virtual EditorSize size() const = 0;
  // Opens the editor's view as a child of the parent; hosts open an editor only when closed.
  virtual void open(const ParentWindow& parent, const PluginContext& context) = 0;
  virtual void close() = 0;
  virtual void idle(std::chrono::nanoseconds since_last_tick) = 0;
  virtual bool wants_idle() const = 0;
  // False, and nothing changes, when the editor refuses the size.
  virtual bool set_size(std::uint32_t width, std::uint32_t height) = 0;
  virtual bool can_resize() const = 0;
  virtual bool can_maximize() const = 0;
  virtual EditorSize min_size() const = 0;
  virtual EditorSize max_size() const = 0;
  virtual std::optional<EditorSize> size_increment() const = 0;
  // Width : height.
  virtual std::optional<EditorSize> aspect_ratio() const = 0;
  virtual bool prefers_pow2() const = 0;
  virtual void set_scale_factor(double scale) = 0;
  virtual void set_uses_system_scale(bool uses) = 0;
  // The plug-in's state was restored by the host.
  virtual void state_changed() = 0;
  // None when nothing can be rendered off screen.
  virtual std::optional<EditorScreenshot> screenshot(const std::shared_ptr<Params>& params) = 0;
};

}  // namespace varne
