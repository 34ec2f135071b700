/*
 * Keeps the view's questions about samples in line with the kit and builds the lines of the
 * missing-sample dialog. Each frame's sync compares a stamp of the kit with the one kept in the
 * view and rescans only when they differ. Missing files become one list of rows, while loose
 * samples wait in a queue behind a single open prompt. A freshly decoded WAV either goes straight
 * into the kit or joins the questions to store it.
 */
#include "instrument/ui/library_steps/sample_gaps.h"

#include <algorithm>
#include <string>

#include "instrument/ui/files/sample_export.h"
#include "instrument/ui/files/wav_intake.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

bool same_osc(const LooseWav& row, std::size_t slot, std::size_t osc) {
  return row.slot == slot && row.osc == osc;
}

void sync_missing(View& view, const Patch& kit) {
  const std::uint64_t stamp = files::missing_stamp(kit);
  if (stamp == view.missing_stamp) return;
  view.missing_stamp = stamp;
  std::vector<MissingWav> rows = files::missing_rows(kit);
  // A skip lasts while its oscillator still names the same missing file.
  std::erase_if(view.dismissed, [&](const DismissedWav& d) {
    return std::none_of(rows.begin(), rows.end(), [&](const MissingWav& r) {
      return r.slot == d.slot && r.osc == d.osc && r.path == d.path;
    });
  });
  std::erase_if(rows, [&](const MissingWav& r) {
    return std::find(view.dismissed.begin(), view.dismissed.end(),
                     DismissedWav{r.slot, r.osc, r.path}) != view.dismissed.end();
  });
  view.missing_rows = std::move(rows);
  // Pending follows the rows left after the skips, so a kit whose missing files were all skipped
  // raises no question.
  view.missing_pending = !view.missing_rows.empty();
}

void sync_loose(View& view, const Patch& kit) {
  const std::uint64_t stamp = files::loose_stamp(kit);
  if (stamp == view.loose_stamp) return;
  view.loose_stamp = stamp;
  const std::vector<LooseWav> rows = files::loose_rows(kit);
  const auto current = [&](const LooseWav& row) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const LooseWav& r) { return same_osc(r, row.slot, row.osc); });
  };
  // Only entries that came from a scan can be withdrawn by one; the others stay queued even when
  // the scan does not list their oscillator.
  std::erase_if(view.loose_queue, [&](const LooseWav& q) { return q.from_scan && !current(q); });
  if (view.store_prompt && view.store_prompt->from_scan && !current(*view.store_prompt)) {
    view.store_prompt.reset();
    view.store_fresh = false;
  }
  for (const LooseWav& row : rows) {
    // An oscillator holds at most one place, either the open prompt or the queue, so a repeated
    // scan adds no second question for it.
    if (view.store_prompt && same_osc(*view.store_prompt, row.slot, row.osc)) continue;
    if (std::any_of(view.loose_queue.begin(), view.loose_queue.end(),
                    [&](const LooseWav& q) { return same_osc(q, row.slot, row.osc); }))
      continue;
    view.loose_queue.push_back(row);
  }
  // The oldest queued question moves up only when no prompt is open, and an open one is not
  // replaced. `store_fresh` is set together with the new prompt.
  if (!view.store_prompt && !view.loose_queue.empty()) {
    view.store_prompt = std::move(view.loose_queue.front());
    view.loose_queue.pop_front();
    view.store_fresh = true;
  }
}

}  // namespace

varne::Color32 sound_accent(const Patch& kit, std::size_t slot) {
  if (slot >= std::size_t(kSounds)) return theme::TEXT;
  const Rgb& c = kit.sounds[slot].color;
  return varne::Color32::rgb(c.r, c.g, c.b);
}

void take_decoded_wav(FrameStep& step, std::size_t slot, std::size_t osc,
                      std::shared_ptr<const Sample> sample) {
  // The sample must not be null, since its path decides the branch. The path is read before either
  // branch moves the pointer away.
  if (!sample->path.empty()) {
    files::install_wav(step.kit, slot, osc, std::move(sample));
    step.changed = true;
  } else {
    step.view.ask_store_wav(slot, osc, std::move(sample));
  }
}

void sync_sample_gaps(FrameStep& step) {
  sync_missing(step.view, step.kit);
  sync_loose(step.view, step.kit);
}

std::vector<widgets::MissingLine> draw_missing_wavs(std::span<const MissingWav> rows,
                                                    const Patch& kit) {
  std::vector<widgets::MissingLine> lines;
  lines.reserve(rows.size());
  for (const MissingWav& row : rows) {
    widgets::MissingLine line;
    const bool sound_known = row.slot < std::size_t(kSounds);
    const std::string_view name =
        sound_known ? kit.sounds[row.slot].name.sound_str() : std::string_view();
    // Indices count from 0 and labels from 1: an unnamed sound in slot 2 reads "sound 3". A slot
    // out of range has no name to read and takes the same fallback.
    line.sound = name.empty() ? "sound " + std::to_string(row.slot + 1) : std::string(name);
    line.sound_color = sound_accent(kit, row.slot);
    line.osc = "OSC " + std::to_string(row.osc + 1);
    line.osc_color = row.osc < theme::OSC_COLORS.size() ? theme::OSC_COLORS[row.osc] : theme::TEXT;
    line.path = row.path;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace dobrix
