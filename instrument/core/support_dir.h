#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dobrix {

// The per-user folder that holds every settings file: the home folder joined with
// "Library/Application Support/dobrix". None when no home folder is known. Computed on each
// call; the folder is neither created nor checked.
std::optional<std::filesystem::path> support_dir();

// The rule behind support_dir: the account's home wins, else HOME. An empty or relative home
// counts as none, so settings never land in whatever the working folder happens to be.
std::optional<std::filesystem::path> support_dir_from(
    const std::optional<std::string>& account_home, const std::optional<std::string>& env_home);

// Tests point the home folder at a temporary folder; none restores the real lookup.
void set_home_override_for_tests(std::optional<std::filesystem::path> home);

}  // namespace dobrix
