/*
 * Draws the controller learn marks and turns a received controller number into an assignment. A
 * click in learn_mark stores the target and its anchor in view.learn; a later call of learn takes
 * a number from viz and either assigns it or opens the conflict question, which answer_conflict
 * settles. These steps share view.learn, view.confirm and the numbers waiting in viz, so each step
 * that starts or ends a selection also has to keep the others in order. voice_marks places the
 * same marks over the rows of the sound page.
 */
#include "instrument/ui/macros/learn.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "framework/ui/response.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/macros/cc_users.h"
#include "instrument/ui/macros/macro_access.h"
#include "instrument/ui/macros/rename.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/hover.h"

namespace dobrix::macros {
namespace {

constexpr varne::Color32 kLearnSelected = varne::Color32::rgb(0xff, 0x46, 0x5f);
// The selected mark shows for the first half of every 0.2 s: five flashes a second.
constexpr double kLearnBlinkPeriod = 0.2;
constexpr double kLearnBlinkShown = 0.1;
// Controller 0 cannot be learned, in line with the controller menu, where 0 stands for "---".
constexpr std::uint8_t kLowestLearnCc = 1;
constexpr std::uint8_t kHighestLearnCc = 127;

// The sound page's macro rows: x span, first row of each list, row pitch and height.
constexpr float kVoiceMarkX0 = 1393.8f;
constexpr float kVoiceMarkX1 = 1523.0f;
// The 16 kit rows end at 132 + 15 * 25 + 18 = 525, which keeps them above the first sound row at
// 570.
constexpr float kKitRowsTop = 132.0f;
constexpr float kSoundRowsTop = 570.0f;
// The pitch exceeds the row height by 7 points, so neighbouring click areas do not overlap.
constexpr float kVoiceRowPitch = 25.0f;
constexpr float kVoiceRowHeight = 18.0f;
constexpr float kVoiceCorner = 6.0f;

// Another kind of question leaves as() null, so only a controller conflict holds up learning.
bool conflict_open(const View& view) {
  return view.confirm && view.confirm->kind.as<ConfirmKind::CcConflict>() != nullptr;
}

bool blink_shown(double time) {
  double phase = std::fmod(time, kLearnBlinkPeriod);
  if (phase < 0.0) phase += kLearnBlinkPeriod;
  return phase < kLearnBlinkShown;
}

// The corner length arrives already scaled, while the line width is scaled here. Each arm is a
// polyline of three points through a corner of the rectangle, so its two strokes meet there.
void draw_corners(const varne::Ui& ui, const varne::Rect& r, float corner, varne::Color32 color) {
  const float width = theme::scale();
  varne::Painter painter = ui.painter();
  const std::array<std::array<varne::Point, 3>, 4> arms = {{
      {{{r.x0 + corner, r.y0}, {r.x0, r.y0}, {r.x0, r.y0 + corner}}},
      {{{r.x1 - corner, r.y0}, {r.x1, r.y0}, {r.x1, r.y0 + corner}}},
      {{{r.x0 + corner, r.y1}, {r.x0, r.y1}, {r.x0, r.y1 - corner}}},
      {{{r.x1 - corner, r.y1}, {r.x1, r.y1}, {r.x1, r.y1 - corner}}},
  }};
  for (const auto& arm : arms) painter.polyline(arm, color, width);
}

// Both ways of learning pass through this test, so neither can store 0 or a number above 127.
bool learnable(std::uint8_t cc) { return cc >= kLowestLearnCc && cc <= kHighestLearnCc; }

}  // namespace

void learn_mark(const varne::Ui& ui, View& view, Patch& patch, Viz& viz, varne::WidgetId id,
                const varne::Rect& rect, float corner, const varne::Rect& mark,
                const LearnTarget& target, bool& changed) {
  if (!view.learn_armed) return;
  // The comparison is by target and not by widget id, so a macro shown in two places blinks in
  // both.
  const bool selected = view.learn && view.learn->target == target;
  // Renewed each frame the mark is drawn, so a conflict question opens where the mark is now and
  // not where it was clicked.
  if (selected) view.learn->anchor = mark;
  widgets::hand_hover(ui, rect);
  const varne::Response response = ui.interact(id, rect, varne::Sense::click_only());

  if (selected) {
    if (blink_shown(ui.context().input().time)) draw_corners(ui, mark, corner, kLearnSelected);
  } else {
    draw_corners(ui, mark, corner, response.hovered ? theme::TEXT : theme::TEXT_DIM);
  }

  // Tested after the drawing, so the marks stay visible under an open question while the selection
  // cannot change beneath it.
  if (!response.clicked() || conflict_open(view)) return;
  // Deselecting returns early and leaves an open rename, an open menu and the waiting numbers
  // alone.
  if (selected) {
    view.learn.reset();
    return;
  }
  commit_rename(patch, view, changed);
  view.learn = LearnSelection{target, mark};
  // Without this, learn would give the new target a controller moved before the click.
  viz.discard_ccs();
  view.menu.reset();
  view.menu_fresh = false;
}

// Takes at most one number per call, so several moved controllers are handled over several frames.
// A number that cannot be learned is used up, and the selection or menu goes on waiting for the
// next.
void learn(View& view, Patch& patch, Viz& viz, bool& changed) {
  if (!view.learn_armed) {
    if (!view.menu) return;
    const auto* menu = view.menu->kind.as<MenuKind::MacroCc>();
    // Another kind of menu returns before pop_cc, so it uses up no numbers.
    if (menu == nullptr) return;
    const std::optional<std::uint8_t> cc = viz.pop_cc();
    if (!cc || !learnable(*cc)) return;
    if (Macro* macro = find_macro(patch, menu->macro)) macro->cc = *cc;
    view.menu.reset();
    view.menu_fresh = false;
    changed = true;
    return;
  }
  // While the question is open nothing is taken from viz, so one conflict is settled before
  // another number is looked at.
  if (!view.learn || conflict_open(view)) return;
  const std::optional<std::uint8_t> cc = viz.pop_cc();
  if (!cc || !learnable(*cc)) return;
  const LearnSelection selection = *view.learn;
  // The selection survives the opening of the question; answer_conflict clears it once an answer
  // is given.
  if (cc_taken(patch, selection.target, *cc)) {
    view.toggle_confirm(ConfirmKind::CcConflict{selection.target, *cc}, selection.anchor);
    return;
  }
  assign_cc(patch, selection.target, *cc);
  view.learn.reset();
  changed = true;
}

void voice_marks(const varne::Ui& ui, View& view, Patch& patch, Viz& viz, std::size_t sound,
                 bool& changed, varne::Point origin) {
  if (!view.learn_armed) return;
  const float s = theme::scale();
  // Turns a design height into a screen rectangle. With scale 2 and origin y 0, sound macro 2 has
  // top 570 + 2 * 25 = 620 and so spans y 1240 to 1276.
  const auto row = [&](float top) {
    return varne::Rect{origin.x + s * kVoiceMarkX0, origin.y + s * top, origin.x + s * kVoiceMarkX1,
                       origin.y + s * (top + kVoiceRowHeight)};
  };
  for (std::size_t i = 0; i < static_cast<std::size_t>(kKitMacros); ++i) {
    const varne::Rect r = row(kKitRowsTop + kVoiceRowPitch * static_cast<float>(i));
    learn_mark(ui, view, patch, viz,
               varne::WidgetId::of("gmacro-learn", {static_cast<std::int64_t>(i)}), r,
               kVoiceCorner * s, r, LearnTarget::of_macro(MacroRef::global(i)), changed);
  }
  // The sound index is part of these ids, so the rows of two sounds are different widgets. The kit
  // rows above carry only their macro index.
  for (std::size_t k = 0; k < static_cast<std::size_t>(kSoundMacros); ++k) {
    const varne::Rect r = row(kSoundRowsTop + kVoiceRowPitch * static_cast<float>(k));
    learn_mark(ui, view, patch, viz,
               varne::WidgetId::of("smacro-learn", {static_cast<std::int64_t>(sound),
                                                    static_cast<std::int64_t>(k)}),
               r, kVoiceCorner * s, r, LearnTarget::of_macro(MacroRef::of_sound(sound, k)),
               changed);
  }
}

void answer_conflict(View& view, Patch& patch, Viz& viz, ConflictAnswer answer, bool& changed) {
  if (!view.confirm) return;
  const auto* open = view.confirm->kind.as<ConfirmKind::CcConflict>();
  if (open == nullptr) return;
  // Copied because `open` points into view.confirm, which is cleared below.
  const ConfirmKind::CcConflict conflict = *open;
  switch (answer) {
    case ConflictAnswer::Reassign:
      reassign_learn(patch, conflict.target, conflict.cc);
      changed = true;
      break;
    case ConflictAnswer::KeepBoth:
      if (conflict.cc >= kLowestLearnCc) assign_cc(patch, conflict.target, conflict.cc);
      changed = true;
      break;
    // The other answers leave waiting numbers in viz; learn_mark drops them when the next target
    // is selected.
    case ConflictAnswer::Cancel:
      viz.discard_ccs();
      break;
  }
  // With the selection gone, learn takes no further numbers until another mark is clicked.
  view.learn.reset();
  view.clear_confirm();
}

}  // namespace dobrix::macros
