/*
 * Keeps at most one refused path in the context's temporary store, where the window looks it up;
 * the removal names the same type that the insertion stored.
 */
#include "instrument/ui/widgets/drop_refusal.h"

#include <cstdint>

#include "framework/ui/ui_context.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/ui_window_handler.h"

namespace dobrix::widgets {

void set_drop_refusal(const varne::Ui& ui, const std::optional<std::filesystem::path>& path) {
  // The window reads it under this key (`UiWindowHandler::path_refused`).
  const std::uint32_t key = varne::memory_id(varne::kRefuseDropKey);
  if (path) {
    ui.context().insert_temp(key, *path);
  } else {
    ui.context().remove_temp<std::filesystem::path>(key);
  }
}

}  // namespace dobrix::widgets
