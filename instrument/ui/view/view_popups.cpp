/*
 * Opens and closes the menu, the confirmation and the about box so that a toggle leaves at most
 * one of them open. Each toggle clears the other two before it changes its own popup.
 */
#include "instrument/ui/view/view.h"

#include <utility>

namespace dobrix {

void View::toggle_menu(MenuKind kind, varne::Rect anchor) {
  about_open = false;
  about_fresh = false;
  confirm.reset();
  confirm_fresh = false;
  pending_wav.reset();
  bank_edit.reset();
  if (menu && menu->kind == kind) {
    menu.reset();
    menu_fresh = false;
    return;
  }
  menu = OpenMenu{std::move(kind), anchor};
  menu_fresh = true;
  menu_rescan = true;
}

void View::toggle_confirm(ConfirmKind kind, varne::Rect anchor) {
  about_open = false;
  about_fresh = false;
  menu.reset();
  menu_fresh = false;
  bank_edit.reset();
  // Dropped even when a new question opens, so a caller that parks a WAV has to set it after this
  // call.
  pending_wav.reset();
  if (confirm && confirm->kind == kind) {
    confirm.reset();
    confirm_fresh = false;
    return;
  }
  confirm = OpenConfirm{std::move(kind), anchor};
  confirm_fresh = true;
}

void View::toggle_about() {
  menu.reset();
  menu_fresh = false;
  confirm.reset();
  confirm_fresh = false;
  pending_wav.reset();
  about_open = !about_open;
  about_fresh = about_open;
}

void View::clear_confirm() {
  confirm.reset();
  confirm_fresh = false;
  pending_wav.reset();
}

}  // namespace dobrix
