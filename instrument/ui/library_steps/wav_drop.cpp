/*
 * Runs the dragging of WAV files over the editor and their dropping onto an oscillator's wave
 * selector. In each frame the hovered file's path goes to the view's drag state, whose phase
 * decides between a plain card, a card with length and target, and a refusal. A drop is then
 * handled on its own, and its loading is handed to the file work with the view's mailbox. Off page
 * 0 or during a sample load, everything hovered is refused and drops are not looked at.
 */
#include "instrument/ui/library_steps/wav_drop.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/ui/cursor_icon.h"
#include "framework/utils/unicode_text.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/files/wav_intake.h"
#include "instrument/ui/strings/dialog_texts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/drag_card.h"
#include "instrument/ui/widgets/drop_refusal.h"

namespace dobrix {
namespace {

constexpr varne::Color32 kSelectorIdle = varne::Color32::premultiplied(0x77, 0x77, 0x77, 0x80);
constexpr varne::Color32 kLongLength = varne::Color32::rgb(0xff, 0x46, 0x5f);

// The result points into the given list, so the list must outlive its use.
const varne::HoveredFile* first_with_path(const std::vector<varne::HoveredFile>& files) {
  const auto found = std::find_if(files.begin(), files.end(),
                                  [](const varne::HoveredFile& f) { return f.path.has_value(); });
  return found == files.end() ? nullptr : &*found;
}

std::string drop_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  // The name is drawn as text, so an empty one or one that is not valid UTF-8 is replaced by a
  // fixed word.
  if (name.empty() || !varne::is_valid_utf8(name)) return "wave";
  return name;
}

void refuse(const varne::Ui& ui, const std::filesystem::path& path) {
  widgets::set_drop_refusal(ui, path);
  widgets::request_cursor(ui, widgets::CURSOR_REFUSED);
}

}  // namespace

std::optional<std::size_t> osc_row_at(std::optional<varne::Point> pointer, varne::Point origin) {
  if (!pointer) return std::nullopt;
  // The lowest index wins if a point lies in two selectors, as on a shared edge.
  for (std::size_t k = 0; k < theme::OSC_COLORS.size(); ++k) {
    if (theme::wav_osc_anchor(int(k), origin).contains(*pointer)) return k;
  }
  return std::nullopt;
}

void outline_wave_selectors(const varne::Ui& ui, std::optional<std::size_t> hovered,
                            varne::Point origin) {
  // Follows the interface scale but stays at least 1 wide, so a scale of 0.5 still draws a line of
  // 1.
  const float width = std::max(theme::scale(), 1.0f);
  for (std::size_t k = 0; k < theme::OSC_COLORS.size(); ++k) {
    // An empty `hovered` equals no index, which leaves all the outlines in the idle colour.
    ui.painter().rect_stroke(theme::wav_osc_anchor(int(k), origin),
                             hovered == k ? theme::OSC_COLORS[k] : kSelectorIdle, width);
  }
}

std::vector<std::shared_ptr<const varne::PathDrop>> take_drop(const varne::Ui& ui) {
  return ui.dropped_files();
}

void refuse_sample_drop(const varne::Ui& ui, View& view) {
  const std::vector<varne::HoveredFile> hovered = ui.hovered_files();
  if (hovered.empty()) {
    // With nothing hovered the drag is over: its reading is forgotten and the refusal withdrawn,
    // so neither carries over into the next drag.
    view.wav_drag->clear();
    widgets::set_drop_refusal(ui, std::nullopt);
    return;
  }
  if (const varne::HoveredFile* file = first_with_path(hovered)) {
    refuse(ui, *file->path);
  } else {
    widgets::set_drop_refusal(ui, std::nullopt);
  }
}

void wav_hover_and_drop(FrameStep& step) {
  View& view = step.view;
  const varne::Ui& ui = step.ui;
  // Returning here also skips the drop handling at the end, so a file let go now loads nothing.
  if (view.page != 0 || view.sample_loading) {
    refuse_sample_drop(ui, view);
    return;
  }
  const std::optional<varne::Point> pointer = ui.hover_pos();
  const std::vector<varne::HoveredFile>& hovered = ui.hovered_files();
  if (hovered.empty()) {
    view.wav_drag->clear();
    widgets::set_drop_refusal(ui, std::nullopt);
  } else if (const varne::HoveredFile* file = first_with_path(hovered)) {
    const std::filesystem::path& path = *file->path;
    view.wav_drag->note(path);
    const std::string name = drop_name(path);
    const DragReading reading = view.wav_drag->phase(path);
    // No verdict on the file yet: the card carries just the name and no selector lights up, so the
    // user is promised nothing.
    if (reading.phase == DragPhase::Pending || reading.phase == DragPhase::Idle) {
      widgets::set_drop_refusal(ui, std::nullopt);
      outline_wave_selectors(ui, std::nullopt, step.origin);
      if (pointer) widgets::drag_card(ui, name, std::nullopt, {}, std::nullopt, *pointer);
    } else if (reading.phase == DragPhase::Glanced) {
      widgets::set_drop_refusal(ui, std::nullopt);
      // The file can be used, so the selector under the pointer now counts. It picks the lit
      // outline, the card's text and the badge; index 2 gives "OSC 3".
      const std::optional<std::size_t> hit = osc_row_at(pointer, step.origin);
      outline_wave_selectors(ui, hit, step.origin);
      if (pointer) {
        const widgets::ColoredText length{
            strings::wav_drop::length(reading.seconds),
            reading.seconds > files::LONG_WAV_SECONDS ? kLongLength : theme::TEXT};
        std::vector<std::string> lines;
        std::optional<widgets::ColoredText> badge;
        if (hit) {
          lines.push_back(strings::wav_drop::load_into(*hit));
          badge = widgets::ColoredText{"OSC " + std::to_string(*hit + 1), theme::OSC_COLORS[*hit]};
        } else {
          lines.emplace_back("Drop the file into one of the oscillators");
        }
        widgets::drag_card(ui, name, length, lines, badge, *pointer);
      }
    } else {
      // Any phase not handled above is a refusal; the card then gives the reason in place of a
      // length.
      refuse(ui, path);
      if (pointer) {
        const std::vector<std::string> lines(REFUSAL_LINES.begin(), REFUSAL_LINES.end());
        widgets::drag_card(ui, name, std::nullopt, lines, std::nullopt, *pointer);
      }
    }
  } else {
    // Files are hovered but none tells its path, so there is nothing to judge: the selectors show
    // as targets without a card or a refusal.
    widgets::set_drop_refusal(ui, std::nullopt);
    outline_wave_selectors(ui, std::nullopt, step.origin);
  }

  const auto dropped = take_drop(ui);
  // Only the first of several dropped files is considered; if that entry is null, the whole drop
  // is ignored.
  if (dropped.empty() || !dropped.front()) return;
  const std::optional<std::size_t> k = osc_row_at(pointer, step.origin);
  // A drop beside the selectors, or without a known pointer position, loads nothing.
  if (!k) return;
  const std::filesystem::path& path = dropped.front()->path;
  view.wav_anchor = theme::wav_osc_anchor(int(*k), step.origin);
  view.wav_drag->clear();
  // Pad and oscillator are passed along as they are at the drop, and the outcome is picked up from
  // the mailbox in a later step.
  files::request_dropped_wav(view.mailbox, view.pad, *k, drop_name(path), path);
}

}  // namespace dobrix
