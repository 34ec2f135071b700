/*
 * Runs the standalone window's side of the editor: opening it, keeping sizes in step and handling
 * keys. Frames and events both first try the pending open, so whichever comes first once the area
 * is in the window opens the editor. Sizes come from three sides, the editor's request cell, the
 * measured window content and resize events, and last_size is the shared record that keeps one
 * size from being applied twice. Keys go through the host's commands, then the note keyboard, then
 * the menu accelerators.
 */
#include "framework/standalone/standalone_handler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "framework/standalone/keyboard.h"
#include "framework/standalone/verbose.h"
#include "framework/ui/gui/parent_window.h"
#include "framework/ui/gui/shell_view.h"

namespace dobrix::varne_standalone::windowed {
namespace {

constexpr std::uint8_t kNoteVelocity = 102;

// The format must hold exactly one %s, which word fills.
void say(const char* format, const char* word) {
  if (cli::is_verbose()) std::fprintf(stderr, format, word);
}

const char* on_off(bool on) { return on ? "ON" : "OFF"; }

// The width is in the high 32 bits and the height in the low 32: 0x0000032000000258 gives 800 by
// 600.
Size unpack(std::uint64_t cell) {
  return {static_cast<std::uint32_t>(cell >> 32), static_cast<std::uint32_t>(cell)};
}

}  // namespace

std::uint32_t logical_side(std::uint32_t physical, double scale) {
  // For example, 801 physical at scale 2 is 400.5, which rounds to 401.
  double value = scale > 0.0 ? physical / scale : physical;
  value = std::round(value);  // halves away from zero
  if (!(value > 0.0)) return 0;
  // Limited before the cast, because converting a double too large for the target type is
  // undefined; a small scale can push the quotient past 32 bits.
  return value >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(value);
}

void StandaloneHandler::open_editor_when_ready() {
  if (!pending_open || !view_in_window(pending_open->first)) return;
  auto [parent, context] = std::move(*pending_open);
  // Moving the pair out leaves the optional engaged, so it is emptied here, before open runs: a
  // call that re-enters during the open finds nothing pending.
  pending_open.reset();
  plugin_editor->open(varne::ParentWindow::shell(parent), context);
  idle_clock.start();
  if (center_child) install_subview_centering(parent);
}

void StandaloneHandler::lay_out(const varne::ShellView& content) {
  const varne::ShellView::Frame& whole = content.frame();
  // Capped at the window's height, so in a window shorter than the strip the area below gets
  // height 0, not a negative one.
  double strip_height = std::min<double>(kStripHeight, whole.height);
  if (strip != nullptr) {
    varne::ShellView::Frame frame = strip->frame();
    // The strip sets its own height: an open menu spreads it over the window.
    frame.width = whole.width;
    // A height of 0 means the strip has not been sized yet; any other height is the strip's own
    // and stays.
    if (frame.height == 0.0) frame.height = strip_height;
    if (frame != strip->frame()) strip->set_frame(frame);
  }
  if (area != nullptr) {
    varne::ShellView::Frame frame{0.0, strip_height, whole.width, whole.height - strip_height};
    if (frame != area->frame()) area->set_frame(frame);
  }
}

void StandaloneHandler::on_frame(varne::ShellView& view) {
  open_editor_when_ready();
  if (std::optional<std::chrono::nanoseconds> step = idle_clock.tick()) plugin_editor->idle(*step);

  // The exchange takes the request and clears the cell in one step, so a request is handled once
  // and one stored meanwhile waits for the next frame. A cell of 0 means no request.
  if (std::uint64_t cell = resize_request->exchange(0); cell != 0) {
    Size asked = unpack(cell);
    if (asked.first != 0 && asked.second != 0 && asked != last_size) {
      resize_outer_window(window, asked.first, asked.second);
      last_size = asked;
      size_accepted = plugin_editor->set_size(asked.first, asked.second);
    }
  }

  std::optional<Size> content = content_logical_size(window);
  if (!content || content->first == 0 || content->second == 0) return;
  auto clamp = [](std::uint32_t side, std::uint32_t min, std::uint32_t max) {
    // The lower limit is at least 1 and wins over a smaller upper one: with min 400 and max 300
    // both limits become 400, so a side of 500 gives 400.
    std::uint32_t lower = std::max(min, 1u);
    std::uint32_t upper = std::max(max, lower);
    return side < lower ? lower : std::min(side, upper);
  };
  Size clamped{clamp(content->first, min_limit.first, max_limit.first),
               clamp(content->second, min_limit.second, max_limit.second)};
  // A window outside the limits is pushed back, and the editor gets the limited size in this same
  // frame without waiting for the window to follow.
  if (clamped != *content) resize_outer_window(window, clamped.first, clamped.second);
  if (clamped != last_size) {
    last_size = clamped;
    size_accepted = plugin_editor->set_size(clamped.first, clamped.second);
  }
  lay_out(view);

  if (plugin_editor->can_resize()) {
    // An editor that accepted the size may still have settled on another one, so its own size is
    // asked for and centred within the limited one.
    Size child = size_accepted ? plugin_editor->size() : clamped;
    if (child.first != 0 && child.second != 0) layout_child_centered(area, child, clamped);
  }
}

varne::EventAnswer StandaloneHandler::on_event(varne::ShellView& view,
                                               const varne::ShellEvent& event) {
  open_editor_when_ready();
  if (const auto* resized = std::get_if<varne::Resized>(&event)) {
    lay_out(view);
    on_resized(*resized);
    return varne::EventAnswer::Ignored;
  }
  if (const auto* key = std::get_if<varne::KeyInput>(&event)) {
    // The host's own keys come first; a key captured there never reaches the menu accelerators.
    if (on_key(*key) == varne::EventAnswer::Captured) return varne::EventAnswer::Captured;
    if (menus && menu::offer_accelerator(*menus, *key)) return varne::EventAnswer::Captured;
  }
  return varne::EventAnswer::Ignored;
}

void StandaloneHandler::on_resized(const varne::Resized& event) {
  std::uint32_t whole_height = logical_side(event.physical_height, event.scale);
  // The strip's height is taken off to get the editor's share. The comparison keeps the unsigned
  // subtraction from wrapping; a window no taller than the strip gives 0, and the next check drops
  // the event.
  Size size{logical_side(event.physical_width, event.scale),
            whole_height > kStripHeight ? whole_height - kStripHeight : 0};
  if (size.first == 0 || size.second == 0 || size == last_size) return;
  last_size = size;
  size_accepted = plugin_editor->set_size(size.first, size.second);
  if (!size_accepted) return;
  Size snapped = plugin_editor->size();
  if (snapped != size && snapped.first != 0 && snapped.second != 0) {
    // The editor's own snapping wins over the user's drag.
    last_size = snapped;
    // last_size already holds the snapped size, so a resize event reporting that size stops at the
    // equality check above instead of starting another round.
    resize_outer_window(window, snapped.first, snapped.second);
  }
}

varne::EventAnswer StandaloneHandler::on_key(const varne::KeyInput& key) {
  using varne::EventAnswer;
  using varne::KeyAction;
  // Repeats are swallowed before anything else, so a held key neither retriggers its note nor
  // flips a switch again.
  if (key.action == KeyAction::Repeat) return EventAnswer::Captured;
  bool press = key.action == KeyAction::Press;
  bool command = key.modifiers.ctrl;
  const std::string& code = key.code;

  if (press && command && code == "KeyS") {
    if (preset_controller) {
      if (key.modifiers.shift) {
        preset_controller->save_as();
      } else {
        preset_controller->save();
      }
    }
    // Captured even without a preset controller, so the key does not go on to play a note or reach
    // the menus.
    return EventAnswer::Captured;
  }
  if (press && code == "Space") {
    bool playing = transport.toggle_playing();
    say("transport: %s\n", playing ? "playing" : "stopped");
    return EventAnswer::Captured;
  }
  // Without inputs this shortcut is not taken, and the key goes on to the checks below.
  if (command && code == "KeyI" && has_inputs) {
    // The release is captured too, so it is not turned into a note-off for a key that played
    // nothing.
    if (!press) return EventAnswer::Captured;
    bool on = !input->is_enabled();
    input->set_enabled(on);
    say("mic: %s (request)\n", on_off(on));
    return EventAnswer::Captured;
  }
  if (command && code == "KeyK") {
    if (!press) return EventAnswer::Captured;
    bool on = !keyboard_enabled->load();
    keyboard_enabled->store(on);
    say("computer keyboard: %s (request)\n", on_off(on));
    return EventAnswer::Captured;
  }
  if (command && code == "KeyO") {
    if (!press) return EventAnswer::Captured;
    bool on = !output->is_enabled();
    output->set_enabled(on);
    say("output: %s (request)\n", on_off(on));
    return EventAnswer::Captured;
  }

  // The commands above work with the keyboard off; from here on, keys are left to the menu
  // accelerators while it is off.
  if (!keyboard_enabled->load()) return EventAnswer::Ignored;
  if (press && (code == "KeyX" || code == "KeyZ")) {
    // The sum is an int, limited to -3..3 before it is narrowed; at 3, another KeyX is captured
    // but changes nothing.
    octave = static_cast<std::int8_t>(std::clamp(octave + (code == "KeyX" ? 1 : -1), -3, 3));
    return EventAnswer::Captured;
  }
  std::optional<std::uint8_t> note = keyboard::code_to_midi_note(code, octave);
  // A key with no note is handed back, so that on_event can offer it to the menus.
  if (!note) return EventAnswer::Ignored;
  midi::MidiEvent event;
  if (press) {
    event.body = varne::NoteOn{0, 0, *note, kNoteVelocity};
  } else {
    event.body = varne::NoteOff{0, 0, *note, 0};
  }
  event.port = 0;
  midi_queue->force_push(std::move(event));
  return EventAnswer::Captured;
}

}  // namespace dobrix::varne_standalone::windowed
