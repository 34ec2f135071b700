#include "framework/ui/ui_window_handler.h"

#include "framework/ui/editor_fonts.h"
#include "framework/ui/gui/shell_view.h"

namespace varne {

std::unique_ptr<UiWindowHandler> UiWindowHandler::create(ShellView& view, UiWindowSetup setup) {
  auto handler = std::make_unique<UiWindowHandler>();
  UiWindowHandler& h = *handler;
  double s = setup.opening_scale;
  std::uint32_t width = to_physical(std::max(setup.size.first, 1u), s);
  std::uint32_t height = to_physical(std::max(setup.size.second, 1u), s);
  h.toolkit_context = std::move(setup.toolkit_context);
  h.renderer = UiRenderer::from_window(&view, h.toolkit_context, width, height, setup.lost_flag);
  apply_editor_font(*h.toolkit_context, setup.font);

  h.param_ids = std::move(setup.param_ids);
  h.param_values = std::move(setup.param_values);
  h.visuals = setup.visuals;
  h.start = std::chrono::steady_clock::now();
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
  h.applied_scale = static_cast<float>(s);
  return handler;
}

EventAnswer UiWindowHandler::on_event(ShellView&, const ShellEvent&) {
  return EventAnswer::Ignored;
}

void UiWindowHandler::on_frame(ShellView&) {}

}  // namespace varne
