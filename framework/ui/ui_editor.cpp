/*
 * Opens and closes the hosted interface in a child view of the host's window. open gathers a new
 * toolkit context, the scale, the current parameter values and the size limits into one setup,
 * which moves into the window handler the shell creates. The size cell is shared with that
 * handler, and set_size leaves a pending size there. When the editor is not resizable, its current
 * size serves as both limits.
 */
#include "framework/ui/ui_editor.h"

#include "framework/ui/gui/backing_scale.h"
#include "framework/ui/screenshot.h"
#include "framework/ui/ui_window_handler.h"

namespace varne {

UiEditor::UiEditor(std::shared_ptr<Params> params, std::shared_ptr<HostedUi> ui,
                   std::uint32_t width, std::uint32_t height)
    : params_(std::move(params)),
      size_cell_(std::make_shared<std::atomic<std::uint64_t>>(pack_size(width, height))),
      ui_(std::move(ui)),
      scale_(backing_scale()),
      size_{width, height},
      shell_(&default_child_shell()) {}

void UiEditor::open(const ParentWindow& parent, const PluginContext& host) {
  // One view at a time: an earlier one would stay in its parent, drawing, with its UI context.
  close();
  // The host's bridge with our own parameter set (its concrete type is what the interface sees).
  context_ = PluginContext{host.bridge, params_, host.task_spawners};
  const PluginContext& context = *context_;

  // Each opening gets its own context, so temporary memory, key claims and registered textures do
  // not carry over from an earlier window.
  auto toolkit = std::shared_ptr<UiContext>(new_ui_context());
  Visuals visuals = visuals_.value_or(dark());
  apply_visuals(*toolkit, visuals);

  scale_.set(query_backing_scale(parent));
  double opening_scale = scale_.get();

  // Comes before the parameter values are read, so a change made while the interface opens would
  // already show in them.
  ui_->opened(context);

  std::vector<std::uint32_t> ids = params_->collect_values().ids;
  std::vector<double> values;
  values.reserve(ids.size());
  for (std::uint32_t id : ids) values.push_back(context.bridge->get_param(id));

  // The window is created at size_, so a size left pending by an earlier set_size must not be
  // applied again.
  size_cell_->store(0);
  auto lost = std::make_shared<std::atomic<bool>>(false);

  UiWindowSetup setup{
      .context = context,
      .toolkit_context = std::move(toolkit),
      .ui = ui_,
      .visuals = visuals,
      .font = font_,
      .size = size_,
      .size_cell = size_cell_,
      .scale = scale_,
      .opening_scale = opening_scale,
      .min_size = resizable_ ? min_size_ : size_,
      .max_size = resizable_ ? max_size_ : size_,
      .aspect = aspect_,
      .param_ids = std::move(ids),
      .param_values = std::move(values),
      .lost_flag = std::move(lost),
  };
  ChildViewOptions options{"varne-ui", size_.first, size_.second};
  // The callback moves `setup` out through a reference to a local, so it may run only once and
  // only before open returns.
  window_ = shell_->open_child(parent, options, [&setup](ShellView& view) {
    return UiWindowHandler::create(view, std::move(setup));
  });
}

void UiEditor::close() {
  // Cleared before the shell is called, so a close reached again from inside close_child finds no
  // window and does nothing.
  ShellView* window = std::exchange(window_, nullptr);
  if (window != nullptr) shell_->close_child(window);
}

bool UiEditor::set_size(std::uint32_t width, std::uint32_t height) {
  // Two zeros would pack to 0, the value that means nothing is pending.
  if (width == 0 || height == 0) return false;
  size_ = {width, height};
  size_cell_->store(pack_size(width, height));
  return true;
}

void UiEditor::state_changed() {
  // close keeps context_, so the interface hears of changes after the first opening even while no
  // window is open.
  if (context_) ui_->state_changed(*context_);
}

std::optional<EditorScreenshot> UiEditor::screenshot(const std::shared_ptr<Params>&) {
  // Renders from the editor's own parameters; the argument is ignored.
  return render_with_state(for_test_params(params_), size_.first, size_.second, font_,
                           scale_.get_f32(), visuals_, *ui_);
}

}  // namespace varne
