/*
 * Builds the list of claimed keys from the editor's state: an open text entry returns early with
 * two keys, and otherwise the settings, the page and the open popovers add theirs in turn.
 */
#include "instrument/ui/frame/claimed_keys.h"

#include "instrument/ui/prefs/keys_cache.h"

namespace dobrix {

std::vector<varne::UiKey> claimed_editor_keys(const View& view) {
  using K = varne::UiKey;
  if (view.typing || view.keyboard_taken || view.macro_rename || view.bank_edit) {
    return {K::Escape, K::Enter};
  }
  const keys::Keys settings = keys::get();
  std::vector<K> claimed;
  if (settings.trigger_keys) claimed = {K::Num1, K::Num2, K::Num3, K::Num4, K::Num5, K::Num6};
  if (view.page == 0) {
    if (settings.preset_keys) {
      claimed.push_back(K::Comma);
      claimed.push_back(K::Period);
    }
    claimed.push_back(K::M);
  }
  const bool card = view.wire_card.open();
  // One Escape serves whichever of these are open, so it is listed once.
  if (view.about_open || view.confirm || view.refusal || card || view.learn || view.store_prompt) {
    claimed.push_back(K::Escape);
    if (card) claimed.push_back(K::Enter);
  }
  return claimed;
}

}  // namespace dobrix
