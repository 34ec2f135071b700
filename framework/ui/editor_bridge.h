#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/transport_info.h"

namespace varne {

// The editor's road to whatever hosts the plug-in. Called on the editor's thread; implementations
// reach the audio thread only through lock-free or try-locked paths, and hold no lock of their
// own. Things a host has nothing for answer neutral values (0.5, 0.0, empty, none).
class EditorBridge {
 public:
  virtual ~EditorBridge() = default;

  // A user gesture on the parameter starts.
  virtual void begin_edit(std::uint32_t id) const = 0;
  virtual void set_param(std::uint32_t id, double normalized) const = 0;
  virtual void end_edit(std::uint32_t id) const = 0;
  // True when the host accepted the new size.
  virtual bool request_resize(std::uint32_t width, std::uint32_t height) const = 0;
  virtual double get_param(std::uint32_t id) const = 0;
  virtual double get_param_plain(std::uint32_t id) const = 0;
  virtual std::string format_param(std::uint32_t id) const = 0;
  // The same text, written over `out` (reusing its storage).
  virtual void format_param_into(std::uint32_t id, std::string& out) const = 0;
  virtual float get_meter(std::uint32_t id) const = 0;
  // The plug-in's custom state.
  virtual std::vector<std::uint8_t> get_state() const = 0;
  virtual void set_state(const std::vector<std::uint8_t>& bytes) const = 0;
  virtual std::optional<TransportInfo> transport() const = 0;
};

}  // namespace varne
