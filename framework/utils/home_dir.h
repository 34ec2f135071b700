#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace varne {

// The home folder named by the HOME variable; none when it is unset, empty or relative, so that
// nothing is ever written relative to whatever the working folder happens to be. The one place
// the framework reads HOME.
std::optional<std::filesystem::path> home_dir();

// Tests: `home` stands in for the HOME variable (none: unset) until `clear_home_for_tests`.
void set_home_for_tests(std::optional<std::string> home);
void clear_home_for_tests();

}  // namespace varne
