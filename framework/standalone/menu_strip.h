#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "framework/standalone/menu_model.h"
#include "framework/ui/gui/shell_handler.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/ui_context.h"

namespace dobrix::varne_standalone::windowed {

// Draws the menu model as menus across the top of the window, with a toolkit context of its own
// (never the editor's). Its view is the window's topmost child: a strip while the menus are
// closed, the whole window while one is open, with the editor's last picture copied beneath so
// the menu seems to float over it. Keys pass through it to the editor area.
class MenuStrip final : public varne::ShellHandler {
 public:
  MenuStrip(std::shared_ptr<menu::MenuModel> model, varne::ShellView* area);
  ~MenuStrip() override;

  varne::EventAnswer on_event(varne::ShellView& view, const varne::ShellEvent& event) override;
  void on_frame(varne::ShellView& view) override;

  // Whether a menu was open after the last pass.
  bool menu_open() const { return !open_.empty(); }

 private:
  struct Painter;
  // One pass over the model; the chosen item, if any, acts after it.
  void pass(varne::ShellView& view);
  void draw_items(menu::Menu& menu);
  void draw_menu(menu::Menu& menu);

  std::shared_ptr<menu::MenuModel> model_;
  varne::ShellView* area_;
  std::unique_ptr<varne::UiContext> context_;
  std::unique_ptr<Painter> painter_;
  std::vector<varne::UiEvent> pending_;
  std::pair<float, float> pointer_{0.0f, 0.0f};
  std::set<const menu::Menu*> open_;      // menus open after the last pass
  std::set<const menu::Menu*> open_now_;  // menus open in the pass that runs
  std::shared_ptr<menu::MenuItem> chosen_;
  menu::Menu* chosen_menu_ = nullptr;
  bool dirty_ = true;
};

}  // namespace dobrix::varne_standalone::windowed
