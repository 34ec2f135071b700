/*
 * Looks up, opens and runs the items of a menu tree. A key press goes from offer_accelerator
 * through a depth-first search for the matching item, a second search for the menu that holds it,
 * and then choose, which hands both to the model's perform. Hooks and actions run under or_abort,
 * so an exception from either ends the process instead of reaching the caller. The lookups hand
 * out plain pointers to items the menus own, so these last no longer than the item stays owned.
 */
#include "framework/standalone/menu_model.h"

#include <utf8.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "framework/ui/gui/shell_event.h"

namespace dobrix::varne_standalone::menu {
namespace {

// A fault must not unwind into the window's event loop, which cannot know what was half done.
template <class F>
void or_abort(const char* what, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fatal: %s failed: %s\n", what, e.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "fatal: %s failed\n", what);
    std::abort();
  }
}

// The physical key of an item key, as the shell names it.
std::string code_of(char key) {
  // Letters fold to upper case, so 'q' and 'Q' both give "KeyQ"; a key that is neither a letter
  // nor a bracket gives an empty string.
  if (key == '[') return "BracketLeft";
  if (key == ']') return "BracketRight";
  if (std::isalpha(static_cast<unsigned char>(key))) {
    return std::string("Key") + static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  }
  return {};
}

MenuItem* find_accelerator(Menu& menu, const std::string& code) {
  for (const auto& item : menu.items) {
    // The first match in order wins. A disabled item is passed over, yet its submenu is still
    // searched.
    if (item->accelerator && item->enabled && code_of(item->key) == code) return item.get();
    if (item->submenu) {
      if (MenuItem* found = find_accelerator(*item->submenu, code)) return found;
    }
  }
  return nullptr;
}

Menu* owner_of(Menu& menu, const MenuItem* wanted) {
  for (const auto& item : menu.items) {
    if (item.get() == wanted) return &menu;
    if (item->submenu) {
      if (Menu* found = owner_of(*item->submenu, wanted)) return found;
    }
  }
  return nullptr;
}

}  // namespace

std::string MenuItem::key_hint() const {
  if (key == 0) return {};
  return std::string("Ctrl+") + static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
}

MenuItem& Menu::add(MenuItem item) {
  // Each item sits in its own heap block, so the returned reference survives later growth of the
  // list.
  items.push_back(std::make_shared<MenuItem>(std::move(item)));
  return *items.back();
}

void Menu::add_separator() {
  MenuItem item;
  item.separator = true;
  add(std::move(item));
}

void open_menu(Menu& menu) {
  if (menu.on_open) or_abort("a menu's refresh", [&] { menu.on_open(menu); });
}

void choose(const MenuModel& model, MenuItem& item, Menu& menu) {
  if (model.perform) or_abort("a menu action", [&] { model.perform(item, menu); });
}

bool offer_accelerator(const MenuModel& model, const varne::KeyInput& key) {
  if (key.action != varne::KeyAction::Press) return false;
  const varne::KeyModifiers& m = key.modifiers;
  if (!m.ctrl || m.alt || m.shift || m.meta) return false;
  for (const auto& top : model.bar) {
    if (!top->submenu) continue;
    if (MenuItem* item = find_accelerator(*top->submenu, key.code)) {
      // The item was found under this same submenu, so the search for its owner cannot come back
      // null.
      Menu* menu = owner_of(*top->submenu, item);
      choose(model, *item, *menu);
      return true;
    }
  }
  return false;
}

MenuItem* find_item(Menu& menu, std::string_view title) {
  for (const auto& item : menu.items) {
    if (!item->separator && item->title == title) return item.get();
  }
  return nullptr;
}

Menu* find_menu(const MenuModel& model, std::string_view title) {
  for (const auto& item : model.bar) {
    if (item->submenu && item->submenu->title == title) return item->submenu.get();
  }
  return nullptr;
}

std::optional<std::string> item_title(const MenuItem* item) {
  if (item == nullptr) return std::nullopt;
  return utf8::replace_invalid(item->title);
}

}  // namespace dobrix::varne_standalone::menu
