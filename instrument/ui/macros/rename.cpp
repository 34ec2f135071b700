/*
 * Ends a macro rename by writing the text typed into the view to the patch and clearing the view's
 * rename state.
 */
#include "instrument/ui/macros/rename.h"

#include <string>
#include <string_view>

#include "framework/utils/unicode_text.h"
#include "instrument/core/name.h"
#include "instrument/core/patch.h"
#include "instrument/ui/macros/macro_access.h"
#include "instrument/ui/view/view.h"

namespace dobrix::macros {

void commit_rename(Patch& patch, View& view, bool& changed) {
  if (!view.macro_rename) return;
  const MacroRef ref = *view.macro_rename;
  const std::string_view trimmed = varne::trim_white_space(view.macro_rename_text);
  // `trimmed` only views the text held by the view, so the name is built as a string of its own.
  const std::string name = trimmed.empty() ? default_name(ref) : std::string(trimmed);
  if (Macro* macro = find_macro(patch, ref)) macro->name = Name::capped(name, Name::kMaxChars);
  // Clearing this makes a second commit, such as one from a field losing focus, do nothing.
  view.macro_rename.reset();
  view.macro_rename_group = 0;
  view.macro_rename_fresh = false;
  changed = true;
}

}  // namespace dobrix::macros
