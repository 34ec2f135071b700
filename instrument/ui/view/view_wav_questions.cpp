#include "instrument/ui/view/view.h"

#include <algorithm>
#include <utility>

#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

// A WAV question takes the place of the about box, the open menu and the refusal notice.
void close_for_question(View& view) {
  view.about_open = false;
  view.about_fresh = false;
  view.menu.reset();
  view.menu_fresh = false;
  view.refusal.reset();
  view.refusal_fresh = false;
}

}  // namespace

void View::ask_long_wav(PendingWav pending, varne::Point origin, float seconds) {
  // A load already holds the pointer; its own answer comes first.
  if (sample_loading) return;
  const varne::Rect anchor =
      wav_anchor ? *wav_anchor : theme::wav_osc_anchor(static_cast<int>(pending.osc), origin);
  close_for_question(*this);
  confirm = OpenConfirm{ConfirmKind::LongWav{pending.sound, pending.osc, seconds}, anchor};
  confirm_fresh = true;
  pending_wav = std::move(pending);
}

void View::ask_store_wav(std::size_t sound, std::size_t osc, std::shared_ptr<const Sample> sample) {
  // A fresh load is not yet in the oscillator: cancelling it must leave what is there.
  if (store_prompt && store_prompt->slot == sound && store_prompt->osc == osc) {
    store_prompt->sample = std::move(sample);
    store_prompt->from_scan = false;
    store_fresh = true;
    // A save of the sample it replaces may be under way; its answer no longer counts.
    ++wav_request;
    return;
  }
  const auto queued = std::find_if(loose_queue.begin(), loose_queue.end(), [&](const LooseWav& row) {
    return row.slot == sound && row.osc == osc;
  });
  if (queued != loose_queue.end()) {
    queued->sample = std::move(sample);
    queued->from_scan = false;
    return;
  }
  LooseWav row{std::move(sample), sound, osc, false};
  if (store_prompt) {
    loose_queue.push_back(std::move(row));
    return;
  }
  store_prompt = std::move(row);
  store_fresh = true;
  close_for_question(*this);
}

void View::present_loose() {
  if (store_prompt || loose_queue.empty()) return;
  store_prompt = std::move(loose_queue.front());
  loose_queue.pop_front();
  store_fresh = true;
}

void View::reset_sample_gaps() {
  missing_rows.clear();
  dismissed.clear();
  missing_pending = false;
  missing_stamp = files::EMPTY_STAMP;
  store_prompt.reset();
  loose_queue.clear();
  store_fresh = false;
  loose_stamp = files::EMPTY_STAMP;
  ++wav_request;
}

}  // namespace dobrix
