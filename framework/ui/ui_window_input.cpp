/*
 * Turns shell input into toolkit events and drag state for the next pass. The handlers append to
 * `pending_events` in arrival order and keep `pointer` and `modifiers` up to date, because button
 * events arrive here without a position of their own. Key routing and drag answers look back at
 * what the last pass left in the toolkit context: text focus, open popups, claimed keys and the
 * refused path. The returned answer tells the shell whether the event was taken.
 */
#include <utf8.h>

#include <type_traits>

#include "framework/ui/context_scope.h"
#include "framework/ui/ui_window_handler.h"
#include "framework/ui/view_placement.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace varne {
namespace {

// Cmd is Ctrl on Linux: Ctrl sets both ctrl and command, and Super is not a toolkit modifier.
Modifiers toolkit_modifiers(const KeyModifiers& m) {
  return {m.alt, m.ctrl, m.shift, false, m.ctrl};
}

// Covers the C0 range, DEL and the C1 range, so the "\r" (0x0D) some keys deliver as text is not
// typed as a character.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<std::vector<std::filesystem::path>> dragged_files(const DragData& data) {
  // An empty list becomes nothing, so a caller that gets a list may use `front()` unchecked.
  if (data.files.empty()) return std::nullopt;
  return data.files;
}

bool UiWindowHandler::path_refused(const UiContext& context, const std::filesystem::path& path) {
  const auto* refused = context.get_temp<std::filesystem::path>(memory_id(kRefuseDropKey));
  return refused != nullptr && *refused == path;
}

std::vector<std::shared_ptr<const PathDrop>> UiWindowHandler::file_drop(
    const std::vector<std::filesystem::path>& paths) {
  std::vector<std::shared_ptr<const PathDrop>> drops;
  drops.reserve(paths.size());
  for (const auto& path : paths) drops.push_back(std::make_shared<const PathDrop>(PathDrop{path}));
  return drops;
}

// Settles first who owns the key, then queues its text and last the key itself. A key that is
// passed on queues nothing, though `modifiers` is already updated.
EventAnswer UiWindowHandler::on_key(const KeyInput& event) {
  modifiers = toolkit_modifiers(event.modifiers);
  bool pressed = event.action != KeyAction::Release;
  bool repeat = event.action == KeyAction::Repeat;

  bool text_focused = false;
  bool popup_open = false;
  {
    // ImGui answers for whichever context is current, so both queries have to stay inside this
    // scope.
    ContextScope scope(toolkit_context->imgui());
    // io.WantTextInput lags one pass behind; the flag the last pass left is current.
    text_focused = ImGui::GetCurrentContext()->WantTextInputNextFrame == 1;
    popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
  }
  std::vector<UiKey> claimed = toolkit_context->claimed_keys();
  std::vector<KeyShortcut> shortcuts = toolkit_context->claimed_shortcuts();
  std::optional<UiKey> key = ui_key_of(event.key, event.code);

  // Popups keep their navigation keys even unclaimed.
  bool keep = key && !modifiers.command && !modifiers.ctrl && !modifiers.alt && popup_open
                  ? true
                  : keep_key(text_focused, modifiers, key, claimed, shortcuts);
  // Releases go through the route as well as presses and repeats, with the physical code
  // identifying the key.
  KeyRoute route = held_keys.route(event.code, pressed, repeat, key, keep);
  if (route.pass) return EventAnswer::Ignored;
  // A key named by the route replaces the one looked up above, and the queued event carries it.
  if (route.key) key = route.key;

  // Repeats count as pressed and so type again. With Ctrl held no text is queued, or a shortcut
  // would also insert its letter. The validity check must come first, as the unchecked decoder
  // below relies on well-formed input.
  if (pressed && !modifiers.command && !modifiers.mac_cmd && utf8::is_valid(event.text)) {
    for (auto it = event.text.begin(); it != event.text.end();) {
      // Each code point becomes its own event with all its bytes: "é" gives one event holding two
      // bytes.
      auto from = it;
      char32_t c = utf8::unchecked::next(it);
      if (!is_control(c)) pending_events.emplace_back(TextInput{std::string(from, it)});
    }
  }
  // A key without a toolkit equivalent queues only its text, yet the event still counts as
  // captured.
  if (key) pending_events.emplace_back(KeyEvent{*key, pressed, repeat, modifiers});
  return EventAnswer::Captured;
}

EventAnswer UiWindowHandler::on_mouse(const ShellEvent& event) {
  if (const auto* moved = std::get_if<MouseMoved>(&event)) {
    pointer = {static_cast<float>(moved->x), static_cast<float>(moved->y)};
    pending_events.emplace_back(PointerMoved{pointer.first, pointer.second});
    return EventAnswer::Captured;
  }
  if (const auto* b = std::get_if<MouseButton>(&event)) {
    modifiers = toolkit_modifiers(b->modifiers);
    // Buttons follow ImGui's numbering, left 0, right 1, middle 2; -1 marks one that is captured
    // but not queued.
    int button = -1;
    switch (b->button) {
      case MouseButtonId::Left:
        button = 0;
        break;
      case MouseButtonId::Right:
        button = 1;
        break;
      case MouseButtonId::Middle:
        button = 2;
        break;
      case MouseButtonId::Back:
        button = 3;
        break;
      case MouseButtonId::Forward:
        button = 4;
        break;
      case MouseButtonId::Other:
        break;
    }
    if (button >= 0) {
      pending_events.emplace_back(
          PointerButton{pointer.first, pointer.second, button, b->pressed, modifiers});
    }
    return EventAnswer::Captured;
  }
  if (const auto* w = std::get_if<MouseWheel>(&event)) {
    modifiers = toolkit_modifiers(w->modifiers);
    // 20 points to a line.
    double factor = w->unit == WheelUnit::Lines ? 20.0 : 1.0;
    // Three lines become 60 points, while deltas in the other unit pass through unchanged.
    pending_events.emplace_back(
        Wheel{static_cast<float>(w->dx * factor), static_cast<float>(w->dy * factor), modifiers});
    return EventAnswer::Captured;
  }
  if (std::holds_alternative<MouseLeft>(event)) {
    // While files hover over the view, the leave is captured without `PointerGone`, so the
    // position queued by `file_hover` stands.
    if (hovered_files.empty()) pending_events.emplace_back(PointerGone{});
    return EventAnswer::Captured;
  }
  return EventAnswer::Ignored;  // entered, and anything else
}

EventAnswer UiWindowHandler::file_hover(ShellView& view, const KeyModifiers& mods,
                                        const DragData& data, bool entered, double x, double y) {
  // An event that carries files replaces the list; one without them goes on with the files already
  // known, and is ignored when there are none.
  if (auto files = dragged_files(data)) {
    hovered_files.clear();
    for (auto& path : *files) hovered_files.push_back(HoveredFile{std::move(path), ""});
  } else if (hovered_files.empty()) {
    return EventAnswer::Ignored;
  }
  modifiers = toolkit_modifiers(mods);
  pointer = drag_point(&view, x, y);
  pending_events.emplace_back(PointerMoved{pointer.first, pointer.second});
  // The pass this asks for lets the user interface see the files and refuse them, which the next
  // hover event then reports.
  dirty = true;
  // On entry no pass has seen these files yet, so a stored refusal is not consulted.
  if (entered) return EventAnswer::AcceptDropCopy;
  // The list cannot be empty here: it was either just filled from a non-empty one or found
  // non-empty above.
  const HoveredFile& first = hovered_files.front();
  if (first.path && path_refused(*toolkit_context, *first.path)) return EventAnswer::Ignored;
  return EventAnswer::AcceptDropCopy;
}

EventAnswer UiWindowHandler::on_drop(ShellView& view, const Dropped& event) {
  // Cleared before any return, so a refused or empty drop ends the hover too.
  hovered_files.clear();
  auto files = dragged_files(event.data);
  if (!files) return EventAnswer::Ignored;
  // Only the first file is asked about.
  if (path_refused(*toolkit_context, files->front())) return EventAnswer::Ignored;
  modifiers = toolkit_modifiers(event.modifiers);
  pointer = drag_point(&view, event.x, event.y);
  pending_events.emplace_back(PointerMoved{pointer.first, pointer.second});
  dirty = true;
  drop_point = pointer;
  // Replaces whatever an earlier drop left here rather than adding to it.
  dropped_files = file_drop(*files);
  return EventAnswer::AcceptDropCopy;
}

}  // namespace varne
