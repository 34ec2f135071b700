/*
 * Runs one editor frame in a fixed order: pull the host's values, open the undo history, draw
 * page, menu and dialogs, then commit the history and push to the host. The steps share one
 * `FrameStep`, and kit edits reported through its `changed` reach the history commit and the
 * return value. Dialogs come last so that they lie over the page and the dimming layer.
 */
#include "instrument/ui/show.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/ui_context.h"
#include "instrument/ui/files/busy.h"
#include "instrument/ui/library_steps/file_outcome_step.h"
#include "instrument/ui/frame/frame_dialogs.h"
#include "instrument/ui/frame/frame_keys.h"
#include "instrument/ui/frame/frame_menus.h"
#include "instrument/ui/step/frame_step.h"
#include "instrument/ui/host/host_sync.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/macros/rename.h"
#include "instrument/ui/mixer/mix_page.h"
#include "instrument/ui/library_steps/sample_gaps.h"
#include "instrument/ui/pages/settings_page.h"
#include "instrument/ui/pages/sound_page.h"
#include "instrument/ui/frame/status_bar.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/frame/top_tabs.h"
#include "instrument/ui/widgets/pointer_hold.h"

namespace dobrix {
namespace {

using namespace std::chrono_literals;

constexpr varne::Color32 kBackground = varne::Color32::rgb(0x22, 0x22, 0x22);
constexpr varne::Color32 kDim = varne::Color32::premultiplied(0, 0, 0, 0x33);

// Converts without overflow, since casting a double outside the target range is undefined. The
// negated test sends NaN to 0 along with zero and negative values.
std::uint32_t saturate_u32(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(v);
}

// Fonts go into each toolkit context once; they draw from its next pass.
void install_fonts_once(varne::UiContext& context) {
  const std::uint64_t id = varne::memory_id("dobrix-font");
  if (context.get_temp<bool>(id) != nullptr) return;
  install_font(context);
  context.insert_temp(id, true);
}

void apply_scale(const varne::Ui& ui, View& view, HostSurface& host) {
  // Drawing follows the area really given, not the chosen percentage, so the page still fits when
  // the host has not resized the window.
  theme::set_scale(frame_scale(ui.rect().width(), ui.rect().height(), view.scale_percent));
  // The host is asked once per change of percentage; asking every frame would fight a resize made
  // on the host's side.
  if (view.scale_percent != view.applied_scale) {
    auto [w, h] = editor_size_for(view.scale_percent);
    host.set_editor_size(w, h);
    view.applied_scale = view.scale_percent;
  }
}

// True while anything is open that the page should be dimmed behind, menus included.
bool modal_open(const View& view) {
  return view.menu || view.about_open || view.confirm || view.scale_warning || view.refusal ||
         view.store_prompt || !view.missing_rows.empty() || view.wire_card.open();
}

// Draws the current page after settling state left by the others, such as a rename in progress or
// an armed MIDI learn.
void draw_page(FrameStep& step) {
  switch (step.view.page) {
    case 0:
      macros::commit_rename(step.kit, step.view, step.changed);
      prune_learn_target(step);
      sound::sound_page(step);
      break;
    case 1:
      leave_sound_page(step);
      mixer::page(step.ui, step.view, step.kit, step.host, step.viz, step.origin, step.changed);
      break;
    case 2:
      macros::commit_rename(step.kit, step.view, step.changed);
      // The settings page ends learning, and the question about a CC conflict goes with it; other
      // confirmations stay open.
      step.view.learn_armed = false;
      step.view.learn.reset();
      if (step.view.confirm && step.view.confirm->kind.as<ConfirmKind::CcConflict>() != nullptr) {
        step.view.clear_confirm();
      }
      leave_sound_page(step);
      settings::page(step);
      break;
    default:
      break;
  }
}

void adopt_samples(FrameStep& step) {
  // Tried every frame: a file that does not load is read again only once it changed.
  bool adopted = step.kit.adopt_samples(std::nullopt, &step.view.failed_samples);
  // Factory samples are tried just when the first attempt adopted nothing.
  if (!adopted) adopted = kits::fill_factory_samples(step.kit);
  if (adopted) step.changed = true;
}

}  // namespace

float frame_scale(float width, float height, std::uint16_t scale_percent) {
  // Tiny areas and NaN sides fall back to the percentage, so 90 gives 0.9.
  if (!(width > 8.0f && height > 8.0f)) return static_cast<float>(scale_percent) / 100.0f;
  // The smaller ratio wins, so a window of full design width but half the height draws at 0.5.
  float s = std::min(width / theme::BASE_WIDTH, height / theme::BASE_HEIGHT);
  return s >= 0.05f ? s : 0.05f;  // NaN too
}

std::pair<std::uint32_t, std::uint32_t> editor_size_for(std::uint16_t percent) {
  double p = static_cast<double>(percent) / 100.0;
  return {saturate_u32(std::round(theme::BASE_WIDTH * p)),
          saturate_u32(std::round(theme::BASE_HEIGHT * p))};
}

bool show(varne::Ui& ui, View& view, Patch& patch, HostSurface& host, Viz& viz) {
  install_fonts_once(ui.context());
  // Kept until `push_to_host` at the end of the frame, which needs it beside the edited kit.
  std::vector<double> pulled = pull_from_host(host, patch);
  // Must come after the pull, so that the history starts from the kit with the host's values in
  // it.
  view.begin_frame_history(patch, host.automates());
  apply_scale(ui, view, host);

  ui.context().request_repaint_after(16ms);
  if (files::BUSY.load()) ui.context().request_repaint_after(50ms);
  ui.painter().rect_filled(ui.rect(), kBackground);

  bool changed = false;
  FrameStep step{ui, view, patch, host, viz, {ui.rect().x0, ui.rect().y0}, changed};
  apply_file_outcome(step);
  // A menu left open could still act on the kit while a sample is loading.
  if (view.sample_loading) {
    view.menu.reset();
    view.menu_fresh = false;
  }
  widgets::set_wav_hold(ui, view.sample_loading);
  reveal_menus(step);
  place_menu(step);
  sound::tabs(step);
  // Taken before the page is drawn, because drawing can start or end typing.
  step.typing_at_page = view.typing;
  draw_page(step);
  play_computer_keys(step);
  sound::status_bar(step);
  release_idle_keys(step);
  adopt_samples(step);
  sync_sample_gaps(step);

  bool dimmed = modal_open(view);
  // Dimming before the menu is drawn keeps the menu itself bright.
  if (dimmed) ui.painter().rect_filled(ui.rect(), kDim);
  draw_menu(step);
  // Repeated because `draw_menu` has had the kit in hand since the first call.
  sync_sample_gaps(step);
  // Covers a dialog that the menu opened in this very frame; the `dimmed` test prevents a second
  // layer, which would darken the page twice.
  if (!dimmed && modal_open(view)) ui.painter().rect_filled(ui.rect(), kDim);
  modal_stage(step);

  view.commit_history(patch, changed);
  viz.set_shown(view.page == 0, static_cast<std::uint32_t>(view.pad));
  push_to_host(host, patch, pulled);
  return changed;
}

}  // namespace dobrix
