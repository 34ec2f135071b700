/*
 * Adapts the output and input controllers to the interfaces through which the window reads and
 * changes the audio devices. Each adapter owns a controller object and keeps no other state, so a
 * query asks the controller anew every time. Changes go out either through a controller method or
 * as a command passed to send.
 */
#pragma once

#include "framework/standalone/audio_controls.h"
#include "framework/standalone/input.h"
#include "framework/standalone/output_controller.h"

namespace dobrix::varne_standalone::windowed {

// The window's view of the program's output controller.
class OutputControllerControls final : public OutputControls {
 public:
  explicit OutputControllerControls(audio::OutputController controller)
      : controller_(std::move(controller)) {}
  bool is_enabled() const override { return controller_.is_enabled(); }
  void set_enabled(bool enabled) override { controller_.set_enabled(enabled); }
  std::optional<std::string> current_name() const override { return controller_.current_name(); }
  void set_device(std::optional<std::string> name) override {
    controller_.set_device(std::move(name));
  }
  // Loaded from the controller's cells at each call, so it gives the route held there and not the
  // window's last request.
  std::uint32_t route_word() const override { return controller_.cells()->route.load(); }
  void set_channel_route(ChannelRoute route) override { controller_.set_channel_route(route); }
  std::size_t layout_index() const override { return controller_.cells()->layout_index.load(); }
  void set_bus_layout(std::size_t index) override {
    // Sent as a command; layout_index reads the cell and doesn't echo the index requested here.
    controller_.send({audio::OutputCmd::SetBusLayout{index}});
  }

 private:
  audio::OutputController controller_;
};

// The window's view of the program's input controller.
class InputControllerControls final : public InputControls {
 public:
  explicit InputControllerControls(audio::InputController controller)
      : controller_(std::move(controller)) {}
  bool is_enabled() const override { return controller_.is_enabled(); }
  void set_enabled(bool enabled) override {
    controller_.send({audio::InputCmd::SetEnabled{enabled}});
  }
  std::optional<std::string> current_name() const override { return controller_.current_name(); }
  void set_device(std::optional<std::string> name) override {
    // An empty optional travels in the command as it is, not turned into a device name here.
    controller_.send({audio::InputCmd::SetDevice{std::move(name)}});
  }
  std::uint32_t route_word() const override { return controller_.route_word(); }
  void set_channel_route(ChannelRoute route) override { controller_.set_channel_route(route); }

 private:
  audio::InputController controller_;
};

}  // namespace dobrix::varne_standalone::windowed
