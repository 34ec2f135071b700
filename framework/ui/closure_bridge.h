/*
 * Adapts a host's set of std::function objects to the `EditorBridge` interface. Each override
 * passes its arguments on unchanged and returns the callable's answer, with no checks, defaults or
 * locking of its own. Threading rules and neutral answers are therefore up to the callables.
 */
#pragma once

#include <functional>

#include "framework/ui/editor_bridge.h"

namespace varne {

// The callables a host supplies for its editor bridge, one per operation but `format_param_into`.
struct BridgeClosures {
  // A default-constructed field is empty, and calling it throws std::bad_function_call, so a host
  // must fill each one its editor can reach, even where it has nothing to answer.
  std::function<void(std::uint32_t)> begin_edit;
  std::function<void(std::uint32_t, double)> set_param;
  std::function<void(std::uint32_t)> end_edit;
  std::function<bool(std::uint32_t, std::uint32_t)> request_resize;
  std::function<double(std::uint32_t)> get_param;
  std::function<double(std::uint32_t)> get_param_plain;
  // Serves both `format_param` and `format_param_into`, so the two give the same text.
  std::function<std::string(std::uint32_t)> format_param;
  std::function<float(std::uint32_t)> get_meter;
  std::function<std::vector<std::uint8_t>()> get_state;
  std::function<void(const std::vector<std::uint8_t>&)> set_state;
  std::function<std::optional<TransportInfo>()> transport;
};

// A bridge made of a host's callables; `format_param_into` copies the format callable's text.
class ClosureBridge final : public EditorBridge {
 public:
  // Takes the callables over by move; whatever they capture by reference must outlive the bridge.
  explicit ClosureBridge(BridgeClosures closures) : c_(std::move(closures)) {}

  void begin_edit(std::uint32_t id) const override { c_.begin_edit(id); }
  void set_param(std::uint32_t id, double normalized) const override {
    c_.set_param(id, normalized);
  }
  void end_edit(std::uint32_t id) const override { c_.end_edit(id); }
  bool request_resize(std::uint32_t width, std::uint32_t height) const override {
    return c_.request_resize(width, height);
  }
  double get_param(std::uint32_t id) const override { return c_.get_param(id); }
  double get_param_plain(std::uint32_t id) const override { return c_.get_param_plain(id); }
  std::string format_param(std::uint32_t id) const override { return c_.format_param(id); }
  void format_param_into(std::uint32_t id, std::string& out) const override;
  float get_meter(std::uint32_t id) const override { return c_.get_meter(id); }
  std::vector<std::uint8_t> get_state() const override { return c_.get_state(); }
  void set_state(const std::vector<std::uint8_t>& bytes) const override { c_.set_state(bytes); }
  std::optional<TransportInfo> transport() const override { return c_.transport(); }

 private:
  // Calling a std::function is const, so the const overrides may still change state the callables
  // capture.
  BridgeClosures c_;
};

}  // namespace varne
