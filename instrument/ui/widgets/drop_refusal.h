#pragma once

#include <filesystem>
#include <optional>

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// Tells the editor window that a hovered file with this path will be refused (it then shows the
// drop as not accepted and refuses it), replacing an earlier path; none lifts the refusal.
void set_drop_refusal(const varne::Ui& ui, const std::optional<std::filesystem::path>& path);

}  // namespace dobrix::widgets
