#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varne {
struct KeyInput;
}

namespace dobrix::varne_standalone::menu {

// What choosing an item does; the menu state carries it out.
enum class Action : std::uint8_t {
  Noop,
  Quit,
  ToggleInput,
  ToggleOutput,
  ToggleKeyboard,
  SelectInputDevice,
  SelectOutputDevice,
  SelectInputChannels,
  SelectOutputChannels,
  SelectBusLayout,
  SelectMidiInput,
  SelectMidiChannel,
  LoadPreset,
  NextPreset,
  PrevPreset,
  SavePreset,
  SaveAsPreset,
};

struct Menu;

struct MenuItem {
  std::string title;
  char key = 0;              // shown as "Ctrl+<key>"; 0 for none
  bool accelerator = false;  // the strip itself answers Ctrl+key
  Action action = Action::Noop;
  std::int64_t tag = 0;
  bool checked = false;
  bool enabled = true;
  bool separator = false;
  std::shared_ptr<Menu> submenu;

  // "Ctrl+Q", "Ctrl+[", or empty without a key.
  std::string key_hint() const;
};

// A menu: its items in order, and an optional hook that refreshes it as it opens.
struct Menu {
  std::string title;
  std::vector<std::shared_ptr<MenuItem>> items;
  std::function<void(Menu&)> on_open;

  MenuItem& add(MenuItem item);
  void add_separator();
  void clear() { items.clear(); }
};

// The menus shown across the top of the window: each entry of `bar` carries a submenu. Choosing
// an item hands it and its menu to `perform`.
struct MenuModel {
  std::vector<std::shared_ptr<MenuItem>> bar;
  std::function<void(MenuItem&, Menu&)> perform;
};

// Runs the opening hook of a menu (when it has one) and the action of a chosen item, as the strip
// does. A fault escaping either ends the program: half-done menu work is not resumed.
void open_menu(Menu& menu);
void choose(const MenuModel& model, MenuItem& item, Menu& menu);

// Offers a key press to the items with strip accelerators: true when one matched and acted.
bool offer_accelerator(const MenuModel& model, const varne::KeyInput& key);

// The first item of the menu with exactly this title, else null; `find_menu` walks the bar.
MenuItem* find_item(Menu& menu, std::string_view title);
Menu* find_menu(const MenuModel& model, std::string_view title);

// The item's title as text, with invalid UTF-8 sequences replaced; none without an item.
std::optional<std::string> item_title(const MenuItem* item);

}  // namespace dobrix::varne_standalone::menu
