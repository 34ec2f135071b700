#pragma once

// "standalone.json" in the support folder: the output device, sample rate, buffer size, output
// channels and MIDI input the user chose on the editor's settings page, and the watcher that
// applies them to the standalone's controllers once a second. A setting fixed by a command-line
// option or an environment variable is pinned and left alone by the watcher; the channel pair
// cannot be pinned.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/utils/fallible.h"
#include "framework/utils/replace_file.h"

namespace dobrix::standalone_prefs {

// The file's record, its keys written in this order.
struct Prefs {
  bool audio_device_chosen = false;
  std::optional<std::string> audio_device;  // none with the flag set: the system default
  std::optional<uint32_t> sample_rate;
  bool buffer_chosen = false;
  std::optional<uint32_t> buffer;  // none with the flag set: the device default
  std::optional<uint64_t> left;    // output channels, from 0
  std::optional<uint64_t> right;
  bool midi_chosen = false;
  std::optional<std::string> midi_device;  // "*": every device; none: no device

  bool operator==(const Prefs&) const = default;
};

inline constexpr std::string_view kFileName = "standalone.json";

// The settings, or why they could not be read: a missing file, or one that is empty or only white
// space, gives the defaults. Every key may be
// absent, unknown keys are ignored, a key given twice fails; the record may also be an array of
// up to nine values in key order, missing trailing ones taking their defaults.
varne::Fallible<Prefs> load(const std::filesystem::path& path);
// Creates the missing parent folders and replaces the file whole, owner-only (0600), with the
// nine keys pretty-printed.
varne::WriteResult save(const std::filesystem::path& path, const Prefs& prefs);

// Each stores one choice by read-modify-write under the file lock; nothing happens without a
// support folder, and a file that cannot be read or parsed is reported and never overwritten.
void remember_audio_device(const std::optional<std::string>& name);
void remember_sample_rate(uint32_t rate);
void remember_buffer(std::optional<uint32_t> frames);
void remember_audio_route(uint64_t left, uint64_t right);
void remember_midi_device(const std::optional<std::string>& name);

// A device choice of the user's: `set` (which only posts to a controller) applies it. The choice
// is counted before it is applied, and a watcher pass checks for new choices and applies what it
// read as one step with respect to it, so that no pass undoes a choice, not even for one pass.
// The file is remembered after, as ever. Not under the file lock.
void choose(const std::function<void()>& set);

// Whether an argument of the program equals `option` or starts with `option` and "=", or else
// the environment variable is set at all (also to an empty value).
bool pinned(std::string_view option, const char* variable);

// One pass of the watcher: reads the file and applies it to the standalone's controllers.
void follow_prefs();
// Starts the watcher thread once per process: a pass at once, then one a second, for ever.
void maintain();

// For tests: whether this thread holds the file lock now, and forgetting the output device the
// watcher aimed at last.
bool file_lock_held_here();
void forget_aim_for_tests();

}  // namespace dobrix::standalone_prefs
