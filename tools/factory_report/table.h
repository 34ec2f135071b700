#pragma once

// The rows of the factory report: the init sound, every factory sound and every pad of the
// basics and demo kits, each struck at three velocities, as a short note and held; and per kit
// all six pads struck at once.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "tools/factory_report/measure.h"

namespace dobrix::report {

inline constexpr float kVelocity = 100.0f / 127.0f;
inline constexpr float kSoft = 40.0f / 127.0f;
inline constexpr float kHard = 1.0f;
inline constexpr double kNote = 0.1;
inline constexpr double kShortNote = 0.03;
inline constexpr double kSeconds = 5.0;

// One pad to strike: a factory sound alone in the built-in kit, or a pad of a whole kit.
struct Subject {
  std::string group;  // "init", the factory category, "basics <kit>" or "demo <kit>"
  std::string name;   // the factory row's name, or the pad's "<slot> <sound name>"
  Patch kit;
  int pad = 0;
  std::string label() const { return group + " " + name; }
};

struct Row {
  Subject subject;
  Measures normal;   // velocity 100, a 100 ms note
  Measures soft;     // velocity 40
  Measures hard;     // velocity 127
  float short_db = 0.0f;  // RMS of a 30 ms note against a held one, over the whole take
  StereoTake take;        // of the normal hit, kept only when asked for
};

struct KitRow {
  std::string name;          // "basics 1 simple", "demo kit 3"
  float together_peak_db = 0.0f;  // all six pads at once at velocity 100
  float together_hard_db = 0.0f;  // the same at velocity 127
};

// Every subject, in report order: init, the 80 factory sounds, the basics kits' pads, the demo
// kits' pads. With `folder`, the init and factory texts come from the files that factory_gen
// writes there instead of from the program (a missing or unreadable file leaves the row out).
std::vector<Subject> subjects(const std::filesystem::path& folder = {});
// The factory sounds only, from the program.
std::vector<Subject> factory_subjects();
// The sixteen built-in kits with their report names.
std::vector<std::pair<std::string, Patch>> built_in_kits();

// Without `held`, the 30 ms note is not compared with a held one (which renders the longest).
Row measure_row(const Subject& subject, bool keep_take, bool held = true);
KitRow measure_kit(const std::string& name, const Patch& kit);

// Runs `job(i)` for i in 0..count-1 on `threads` threads.
void run_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job);

}  // namespace dobrix::report
