#include "instrument/ui/widgets/typed_field.h"

#include "framework/ui/font_id.h"
#include "framework/ui/text_edit_style.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"

namespace dobrix::widgets {
namespace {

constexpr float kTypedTextSize = 20.0f;

}  // namespace

TypedOutcome typed_field(const varne::Ui& ui, View& view, varne::WidgetId id,
                         const varne::Rect& rect, varne::Color32 color) {
  if (view.typing != id) return {};

  varne::TextEditStyle style;
  style.font = varne::FontId{kTypedTextSize * theme::scale(), varne::FontFamily::monospace()};
  style.color = color;
  style.width = rect.width();
  style.centered = true;
  // The first frame takes the keyboard with the whole text selected, so typing replaces it.
  style.request_focus = view.typing_fresh;
  style.select_all = view.typing_fresh;
  view.typing_fresh = false;
  varne::TextEditResponse edit = [&] {
    auto clip = ui.painter().clip(rect);
    return ui.child(rect).text_edit(id.with("typed"), view.typed_text, style);
  }();

  if (ui.key_pressed(varne::UiKey::Escape)) {
    view.typing.reset();
    return {TypedOutcome::Code::Cancelled, {}};
  }
  // Enter takes the keyboard from the field itself; both end in a commit.
  if (ui.key_pressed(varne::UiKey::Enter) || edit.lost_focus) {
    view.typing.reset();
    return {TypedOutcome::Code::Committed, view.typed_text};
  }
  return {TypedOutcome::Code::Editing, {}};
}

}  // namespace dobrix::widgets
