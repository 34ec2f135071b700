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

// Tests point the home folder at a temporary folder; none restores the real lookup, or the kept
// home once a test has kept one.
void set_home_override_for_tests(std::optional<std::filesystem::path> home);

// For a test that leaves a thread running (the settings watcher is never stopped): points the
// home folder at `home` and keeps it for the rest of the process, so that no later reset hands
// the thread the account's own folder.
void keep_home_override_for_tests(std::filesystem::path home);

}  // namespace dobrix
