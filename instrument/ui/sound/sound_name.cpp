/*
 * Runs the renaming of a pad's sound, from opening the text field to storing the name.
 * begin_sound_rename fills the shared state in View, sound_name_field edits that text on each
 * pass, and either losing focus or commit_sound_rename stores it. `keyboard_taken` marks a rename
 * in progress, and whichever ending comes first clears it, so the other does nothing.
 */
#include "instrument/ui/sound/sound_name.h"

#include <string>
#include <string_view>

#include "framework/ui/text_edit_style.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "framework/utils/unicode_text.h"
#include "instrument/core/name.h"
#include "instrument/core/patch.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::sound {
namespace {

constexpr float kNameTextSize = 20.0f;

// The toolkit limits a field in bytes; a name is limited in characters.
std::string first_chars(std::string_view text) {
  // The cut is made at the byte length of the allowed characters, so a multi-byte character is not
  // split.
  return std::string(text.substr(0, varne::prefix_bytes(text, Name::kMaxChars)));
}

}  // namespace

void begin_sound_rename(View& view, const Patch& patch, std::size_t pad) {
  view.keyboard_taken = true;
  view.rename_fresh = true;
  view.renaming_pad = pad;
  view.rename_text = first_chars(patch.sounds.at(pad).name.sound_str());
}

void commit_sound_rename(View& view, Patch& patch, bool& changed) {
  // Without a rename in progress the text and pad in View are leftovers and must not be stored.
  if (!view.keyboard_taken) return;
  patch.sounds.at(view.renaming_pad).name =
      Name::submitted(view.rename_text, static_cast<int>(view.renaming_pad));
  view.keyboard_taken = false;
  view.rename_fresh = false;
  changed = true;
}

void sound_name_field(const varne::Ui& ui, View& view, Patch& patch, std::size_t pad,
                      const varne::Rect& rect, bool& changed) {
  varne::TextEditStyle style;
  style.font = widgets::mono_font(kNameTextSize);
  style.width = rect.width();
  // The fresh flag is copied into the style before it is cleared below, so focus and select-all
  // are requested for one pass only. Left set, it would select the text again while the user
  // types.
  style.request_focus = view.rename_fresh;
  style.select_all = view.rename_fresh;
  style.filter = first_chars;
  view.rename_fresh = false;
  const varne::TextEditResponse edit = ui.child(rect).text_edit(
      varne::WidgetId::of("sound-rename", {static_cast<std::int64_t>(pad)}), view.rename_text,
      style);
  // Losing focus after the rename was already committed must not store the name a second time,
  // hence the test of `keyboard_taken`.
  if (edit.lost_focus && view.keyboard_taken) {
    patch.sounds.at(pad).name = Name::submitted(view.rename_text, static_cast<int>(pad));
    view.keyboard_taken = false;
    view.rename_fresh = false;
    changed = true;
  }
}

}  // namespace dobrix::sound
