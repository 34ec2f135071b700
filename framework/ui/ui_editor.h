#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include "framework/core/editor.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/fit_size.h"
#include "framework/ui/gui/child_shell.h"
#include "framework/ui/gui/editor_scale.h"
#include "framework/ui/gui/parent_window.h"
#include "framework/ui/plugin_context.h"
#include "framework/ui/visuals.h"

namespace varne {

// The framework's editor: hosts a plug-in's immediate-mode user interface in a child view of the
// host's window. It keeps, between openings, the hosted interface, the logical size and limits,
// the shared scale, optional visuals and font, and the context of the last opening. Main thread
// only.
class UiEditor final : public Editor {
 public:
  // An editor of `width` × `height` points around `ui`, closed, at the screen's scale; not
  // resizable, limits (1, 1) to (4294967295, 4294967295), no aspect, visuals or font.
  template <class P>
  static std::unique_ptr<UiEditor> with_ui(std::shared_ptr<P> params, std::uint32_t width,
                                           std::uint32_t height,
                                           std::unique_ptr<std::type_identity_t<EditorUi<P>>> ui) {
    return std::unique_ptr<UiEditor>(new UiEditor(
        std::move(params), std::make_shared<LockedEditorUi<P>>(std::move(ui)), width, height));
  }

  // Settings a plug-in sets after building the editor.
  void set_resizable(bool resizable) { resizable_ = resizable; }
  void set_min_size(std::uint32_t width, std::uint32_t height) { min_size_ = {width, height}; }
  void set_max_size(std::uint32_t width, std::uint32_t height) { max_size_ = {width, height}; }
  void set_aspect(std::optional<Aspect> aspect) { aspect_ = aspect; }
  // None: the dark theme.
  void set_visuals(std::optional<Visuals> visuals) { visuals_ = std::move(visuals); }
  // Static font bytes; none: the built-in editor font.
  void set_font(std::optional<std::string_view> font) { font_ = font; }
  // Where child views are opened; the window shell's by default.
  void set_shell(ChildShell* shell) { shell_ = shell; }

  EditorSize size() const override { return size_; }
  void open(const ParentWindow& parent, const PluginContext& host) override;
  void close() override;
  void idle(std::chrono::nanoseconds) override {}
  bool wants_idle() const override { return false; }
  bool set_size(std::uint32_t width, std::uint32_t height) override;
  bool can_resize() const override { return resizable_; }
  bool can_maximize() const override { return false; }
  EditorSize min_size() const override { return min_size_; }
  EditorSize max_size() const override { return max_size_; }
  std::optional<EditorSize> size_increment() const override { return std::nullopt; }
  std::optional<EditorSize> aspect_ratio() const override { return aspect_; }
  bool prefers_pow2() const override { return false; }
  void set_scale_factor(double scale) override { scale_.set(scale); }
  // Nothing in this editor depends on it.
  void set_uses_system_scale(bool) override {}
  void state_changed() override;
  std::optional<EditorScreenshot> screenshot(const std::shared_ptr<Params>& params) override;

  // Pending logical size for the open window (width << 32 | height), 0 when nothing is pending.
  std::uint64_t size_cell() const { return size_cell_->load(); }
  const EditorScale& scale() const { return scale_; }
  ShellView* window() const { return window_; }
  const std::optional<PluginContext>& context() const { return context_; }

 private:
  UiEditor(std::shared_ptr<Params> params, std::shared_ptr<HostedUi> ui, std::uint32_t width,
           std::uint32_t height);

  std::optional<Visuals> visuals_;
  std::shared_ptr<Params> params_;
  std::shared_ptr<std::atomic<std::uint64_t>> size_cell_;
  std::shared_ptr<HostedUi> ui_;
  EditorScale scale_;
  EditorSize size_;
  std::optional<std::string_view> font_;
  EditorSize min_size_{1, 1};
  EditorSize max_size_{0xFFFFFFFFu, 0xFFFFFFFFu};
  ShellView* window_ = nullptr;
  std::optional<PluginContext> context_;
  std::optional<Aspect> aspect_;
  bool resizable_ = false;
  ChildShell* shell_;
};

// width << 32 | height.
constexpr std::uint64_t pack_size(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{width} << 32 | height;
}

}  // namespace varne
