#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/standalone/channel_route.h"

namespace dobrix::varne_standalone {

// The output side as the window's keys and menus drive it. The program puts the output
// controller behind it; tests put a fake. Main thread; nothing here waits for the audio side.
class OutputControls {
 public:
  virtual ~OutputControls() = default;
  virtual bool is_enabled() const = 0;
  virtual void set_enabled(bool enabled) = 0;
  // None: the default output device.
  virtual std::optional<std::string> current_name() const = 0;
  virtual void set_device(std::optional<std::string> name) = 0;
  virtual std::uint32_t route_word() const = 0;
  virtual void set_channel_route(ChannelRoute route) = 0;
  virtual std::size_t layout_index() const = 0;
  // Asks the output worker to rebuild the stream for the bus layout.
  virtual void set_bus_layout(std::size_t index) = 0;
};

// The input side likewise: its switch and device choice are requests to the input worker, so
// `is_enabled` reports whether an input stream runs, not what was last asked.
class InputControls {
 public:
  virtual ~InputControls() = default;
  virtual bool is_enabled() const = 0;
  virtual void set_enabled(bool enabled) = 0;
  virtual std::optional<std::string> current_name() const = 0;
  virtual void set_device(std::optional<std::string> name) = 0;
  virtual std::uint32_t route_word() const = 0;
  virtual void set_channel_route(ChannelRoute route) = 0;
};

}  // namespace dobrix::varne_standalone
