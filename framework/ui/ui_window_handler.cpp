/*
 * Turns the shell's events and ticks into painted editor frames. Events update state or join
 * pending_events, and on_frame then does at most one larger job per tick: rebuild after a lost
 * device, apply a new size, or draw. A window report travels through size_cell, where on_resized
 * stores the corrected size and on_frame picks it up once it settles or has waited long enough.
 * draw runs one pass over queued events and renders it, while dirty and redraw_at carry the need
 * for a frame from one tick to the next.
 */
#include "framework/ui/ui_window_handler.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "framework/ui/editor_fonts.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/ui_failure.h"
#include "framework/ui/view_placement.h"
#include "framework/utils/log.h"

namespace varne {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTarget = "varne_ui::editor";

// A side of 0 counts as 1, so 0 × 300 is converted as 1 × 300.
EditorSize physical_of(EditorSize logical, double scale) {
  return {to_physical(std::max(logical.first, 1u), scale),
          to_physical(std::max(logical.second, 1u), scale)};
}

std::uint32_t clamp_u32(double value) {
  // The negated test also sends NaN to 0. Casting a negative or too large double to an unsigned
  // integer is undefined, hence both bounds: -5 gives 0 and 5e9 gives 4294967295.
  if (!(value > 0.0)) return 0;
  return value >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(value);
}

}  // namespace

std::unique_ptr<UiWindowHandler> UiWindowHandler::create(ShellView& view, UiWindowSetup setup) {
  auto handler = std::make_unique<UiWindowHandler>();
  UiWindowHandler& h = *handler;
  double s = setup.opening_scale;
  auto [width, height] = physical_of(setup.size, s);
  h.now = std::move(setup.now);
  h.make_renderer = std::move(setup.make_renderer);
  h.toolkit_context = std::move(setup.toolkit_context);
  // lost_flag is moved out of the setup only further down, so the renderer and the handler share
  // one flag. A null renderer does not stop creation; draw checks for it.
  h.renderer = h.make_renderer(&view, h.toolkit_context, width, height, setup.lost_flag);
  apply_editor_font(*h.toolkit_context, setup.font);

  h.param_ids = std::move(setup.param_ids);
  h.param_values = std::move(setup.param_values);
  h.visuals = setup.visuals;
  h.start = h.now();
  h.ui = std::move(setup.ui);
  h.context = std::move(setup.context);
  h.size_cell = std::move(setup.size_cell);
  h.scale = setup.scale;
  h.lost_flag = std::move(setup.lost_flag);
  h.current_size = setup.size;
  h.font = setup.font;
  h.min_size = setup.min_size;
  h.max_size = setup.max_size;
  h.aspect = setup.aspect;
  // The scale the renderer was sized with. If scale already holds another value, on_frame sees the
  // difference and draws.
  h.applied_scale = static_cast<float>(s);
  return handler;
}

EventAnswer UiWindowHandler::on_event(ShellView& view, const ShellEvent& event) {
  return std::visit(
      [&](const auto& e) -> EventAnswer {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Resized>) {
          on_resized(e);
          return EventAnswer::Ignored;
        } else if constexpr (std::is_same_v<E, Unfocused>) {
          // Key releases may now go to another window, so keys still down are forgotten here.
          // dirty is not needed, because the queued FocusLost already keeps the next frame from
          // being idle.
          held_keys.clear();
          modifiers = {};
          pending_events.emplace_back(FocusLost{});
          window_focused = false;
          return EventAnswer::Ignored;
        } else if constexpr (std::is_same_v<E, Focused>) {
          window_focused = true;
          // No event is queued here, so dirty has to ask for the frame.
          dirty = true;
          return EventAnswer::Ignored;
        } else if constexpr (std::is_same_v<E, WillClose>) {
          return EventAnswer::Ignored;
        } else if constexpr (std::is_same_v<E, KeyInput>) {
          return on_key(e);
        } else if constexpr (std::is_same_v<E, DragEntered> || std::is_same_v<E, DragMoved>) {
          return file_hover(view, e.modifiers, e.data, std::is_same_v<E, DragEntered>, e.x, e.y);
        } else if constexpr (std::is_same_v<E, DragLeft>) {
          hovered_files.clear();
          pending_events.emplace_back(PointerGone{});
          dirty = true;
          return EventAnswer::Ignored;
        } else if constexpr (std::is_same_v<E, Dropped>) {
          return on_drop(view, e);
        } else {
          // Any event type not named above lands here, so a new one that is no mouse event needs
          // its own branch.
          return on_mouse(event);
        }
      },
      event);
}

void UiWindowHandler::on_resized(const Resized& event) {
  // A scale of 0 or less, or not finite, would divide the size by nothing.
  if (!std::isfinite(event.scale) || !(event.scale > 0.0)) return;
  EditorSize physical{event.physical_width, event.physical_height};
  // on_frame holds drawing back for 300 ms after this stamp. A repeated report of the same pixels
  // does not extend the pause.
  if (physical != window_physical) resize_activity = now();
  window_physical = physical;
  auto s = static_cast<float>(event.scale);
  // 1200 × 900 pixels at a scale of 1.5 give 800 × 600.
  std::uint32_t w = clamp_u32(std::round(static_cast<float>(physical.first) / s));
  std::uint32_t h = clamp_u32(std::round(static_cast<float>(physical.second) / s));
  ResizeCorrector::Fit fit =
      corrector.fit(w, h, min_size.first, min_size.second, max_size.first, max_size.second, aspect);
  if (fit.ask_host) host_resize = fit.ask_host;
  scale.set(event.scale);
  // Tells on_frame which size window_physical belongs to. Converting back is not exact: 1201
  // pixels at 1.5 round to 801 points, and 801 × 1.5 is 1201.5.
  fitted_size = fit.size;
  // Width goes in the upper 32 bits and height in the lower, in one store, so a reader never pairs
  // a new width with an old height.
  size_cell->store(std::uint64_t{fit.size.first} << 32 | fit.size.second);
}

void UiWindowHandler::rebuild_after_device_loss(ShellView& view) {
  // The old flag stays set, so without a new one the next tick would rebuild again.
  lost_flag = std::make_shared<std::atomic<bool>>(false);
  renderer.reset();
  // The renderer is tied to one toolkit context: the new context comes first.
  toolkit_context = std::shared_ptr<UiContext>(new_ui_context());
  apply_visuals(*toolkit_context, visuals);
  apply_editor_font(*toolkit_context, font);
  auto [width, height] = physical_of(current_size, applied_scale);
  renderer = make_renderer(&view, toolkit_context, width, height, lost_flag);
  log::warn(kTarget, "ui device-loss recovery: rebuilt");
  dirty = true;
}

void UiWindowHandler::on_frame(ShellView& view) {
  UiClock::time_point t = now();
  if (host_resize) {
    // Cleared before the host is asked, so a request goes out once, and one that arrives during
    // the call is kept.
    EditorSize size = *std::exchange(host_resize, std::nullopt);
    context.bridge->request_resize(size.first, size.second);
  }
  if (lost_flag->load()) {
    rebuild_after_device_loss(view);
    return;
  }
  if (should_skip_frame(&view)) return;
  reanchor_to_superview_top(&view);

  std::uint64_t cell = size_cell->load();
  EditorSize pending{static_cast<std::uint32_t>(cell >> 32), static_cast<std::uint32_t>(cell)};
  if (pending.first != 0 && pending.second != 0 && pending != current_size) {
    // A size is applied once two looks find it the same, or 250 ms after the wait began. Widths of
    // 800, 810, 810 on three ticks apply 810 on the third; a drag that changes on each tick still
    // gets a resize after 250 ms.
    bool settled = pending == last_pending;
    if (!settled) resize_activity = t;
    last_pending = pending;
    bool waited = false;
    if (resize_started) {
      waited = t - *resize_started >= 250ms;
    } else {
      resize_started = t;
    }
    if (!settled && !waited) return;
    resize_started.reset();
    // A size from a window report keeps that report's exact pixels.
    EditorSize physical = window_physical != EditorSize{0, 0} && fitted_size == pending
                              ? window_physical
                              : physical_of(pending, scale.get());
    ShellView::Frame frame = view.frame();
    frame.width = pending.first;
    frame.height = pending.second;
    view.set_frame(frame);
    if (renderer) renderer->resize(physical.first, physical.second);
    current_size = pending;
    resize_activity = t;
    dirty = true;
    return;
  }
  // Nothing is waiting, so the timer is dropped; a later resize would otherwise count as having
  // waited already.
  resize_started.reset();
  if (resize_activity && t - *resize_activity < 300ms) return;
  if (pacer.should_hold(t)) return;

  bool param_changed = false;
  std::size_t count = std::min(param_ids.size(), param_values.size());
  // Polled after the early returns, because the stored value is overwritten as it is compared: a
  // change seen on a tick that then returned would be lost.
  for (std::size_t i = 0; i < count; ++i) {
    double value = context.bridge->get_param(param_ids[i]);
    if (std::abs(value - param_values[i]) > 1e-10) {
      param_values[i] = value;
      param_changed = true;
    }
  }
  bool idle = !dirty && pending_events.empty() && hovered_files.empty() && dropped_files.empty() &&
              scale.get_f32() == applied_scale && !param_changed &&
              !toolkit_context->repaint_requested();
  if (idle && !(redraw_at && t >= *redraw_at)) return;
  draw(t);
}

void UiWindowHandler::draw(UiClock::time_point t) {
  // No pass runs without a renderer, and the queued events stay where they are.
  if (!renderer) {
    pacer.record_acquire(std::chrono::nanoseconds(0), t);
    dirty = false;
    redraw_at = t + 100ms;
    return;
  }
  auto [scale_changed, new_scale] = scale.take_change(applied_scale);
  if (scale_changed) {
    auto [width, height] = physical_of(current_size, new_scale);
    renderer->resize(width, height);
  }

  PassInput input;
  // Only the first events may be taken; the rest keep their order for the next pass.
  std::size_t taken = events_for_one_pass(pending_events);
  input.events.assign(std::make_move_iterator(pending_events.begin()),
                      std::make_move_iterator(pending_events.begin() + taken));
  pending_events.erase(pending_events.begin(), pending_events.begin() + taken);
  input.events.emplace_back(ModifiersEvent{modifiers});
  input.width = static_cast<float>(current_size.first);
  input.height = static_cast<float>(current_size.second);
  input.time = std::chrono::duration<double>(t - start).count();
  input.pixels_per_point = scale.get_f32();
  input.hovered_files = hovered_files;
  input.window_focused = window_focused;
  input.dropped_files = std::move(dropped_files);
  // A moved-from vector has no promised content, so it is emptied to deliver each drop once.
  // hovered_files is copied instead, since the drag goes on.
  dropped_files.clear();
  if (drop_point) {
    input.events.emplace_back(PointerMoved{drop_point->first, drop_point->second});
    drop_point.reset();
  }

  toolkit_context->clear_claims();
  std::exception_ptr failure;
  PassOutput output = run_pass(*toolkit_context, std::move(input), [&](Ui& root) {
    std::exception_ptr caught =
        catch_ui_panic(*ui, [&](HostedUi& hosted) { hosted.ui(root, context); });
    if (!failure) failure = caught;
  });
  if (failure) {
    std::string message = panic_message(failure);
    // An interface that fails the same way on each frame is logged once. A good frame resets this,
    // so the same failure is logged again afterwards.
    if (message != last_failure) {
      log::error(kTarget, "editor ui panicked (frame kept, editor still live): " + message);
      last_failure = std::move(message);
    }
  } else {
    last_failure.reset();
  }

  std::optional<std::chrono::nanoseconds> delay = output.redraw_delay;
  bool presented = renderer->render(output);
  pacer.record_acquire(renderer->last_acquire(), t);
  dirty = false;
  if (presented) {
    redraw_at.reset();
    // Longer delays count as none, which also keeps a huge one from overflowing the sum.
    if (delay && *delay <= std::chrono::seconds(3600)) redraw_at = t + *delay;
  } else {
    redraw_at = t + 100ms;
  }
  // Events held back for the next pass draw it at the next tick.
  if (!pending_events.empty()) redraw_at = t;
}

}  // namespace varne
