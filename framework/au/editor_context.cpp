#include "framework/au/editor_context.h"

#include <charconv>
#include <mutex>
#include <string>

#include "framework/au/au_state.h"
#include "framework/au/editor_call.h"
#include "framework/au/gui_hold.h"
#include "framework/au/host_notify.h"
#include "framework/ui/closure_bridge.h"

namespace varne::au {
namespace {

// The value as a decimal number, without an exponent.
std::string decimal_text(double value) {
  char text[512];
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) return std::to_string(value);
  return std::string(text, end);
}

float plain_or_zero(const Params& params, std::uint32_t id) {
  return static_cast<float>(params.get_plain(id).value_or(0.0));
}

}  // namespace

PluginContext make_editor_context(AuInstance& instance) {
  AuInstance* self = &instance;
  std::shared_ptr<Params> params = instance.params;
  BridgeClosures c;
  // The gestures call the host, which may close the editor or destroy the instance meanwhile:
  // each is an editor call (a resize holds the editor, which is one too).
  c.begin_edit = [self, params](std::uint32_t id) {
    EditorCall call;
    const HostNotify& notify = host_notify();
    if (notify.begin_gesture != nullptr) notify.begin_gesture(self, id);
    if (notify.v3_gesture != nullptr) {
      notify.v3_gesture(self, id, kV3GestureBegin, plain_or_zero(*params, id));
    }
  };
  c.set_param = [self, params](std::uint32_t id, double normalized) {
    EditorCall call;
    params->set_normalized(id, normalized);
    float plain = plain_or_zero(*params, id);
    const HostNotify& notify = host_notify();
    if (notify.set_param != nullptr) notify.set_param(self, id, plain);
    if (notify.v3_gesture != nullptr) notify.v3_gesture(self, id, kV3ValueChange, plain);
  };
  c.end_edit = [self, params](std::uint32_t id) {
    EditorCall call;
    const HostNotify& notify = host_notify();
    if (notify.end_gesture != nullptr) notify.end_gesture(self, id);
    if (notify.v3_gesture != nullptr) {
      notify.v3_gesture(self, id, kV3GestureEnd, plain_or_zero(*params, id));
    }
  };
  c.request_resize = [self, alive = instance.alive](std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return false;
    // A view left in a host window may still run frames after its instance closed. A lock held
    // elsewhere is this instance's own main-queue job, which runs only while it is alive. Let go
    // before the editor resizes: a host that hears of it may destroy the instance, which takes it.
    {
      std::unique_lock lock(alive->mutex, std::try_to_lock);
      if (lock.owns_lock() && !alive->alive) return false;
    }
    GuiHold hold = GuiHold::try_take(*self);
    if (!hold) {
      self->gui->pending_size.store(std::uint64_t{width} << 32 | height);
      return true;
    }
    Editor* editor = self->gui->editor.get();
    return editor != nullptr && editor->set_size(width, height);
  };
  c.get_param = [params](std::uint32_t id) { return params->get_normalized(id).value_or(0.0); };
  c.get_param_plain = [params](std::uint32_t id) { return params->get_plain(id).value_or(0.0); };
  c.format_param = [params](std::uint32_t id) {
    double plain = params->get_plain(id).value_or(0.0);
    std::optional<std::string> text = params->format_value(id, plain);
    return text ? std::move(*text) : decimal_text(plain);
  };
  c.get_meter = [meters = instance.meters](std::uint32_t id) { return meters->read(id); };
  c.get_state = [slot = instance.snapshot] { return save_extra(*slot); };
  c.set_state = [slot = instance.snapshot,
                 queue = instance.host_state](const std::vector<std::uint8_t>& bytes) {
    DeserializedState state;
    state.custom = bytes;
    queue_host_state(*slot, *queue, std::move(state));
  };
  c.transport = [transport = instance.transport] { return transport->read(); };
  return from_closures(std::move(c), std::move(params), instance.task_spawners);
}

}  // namespace varne::au
