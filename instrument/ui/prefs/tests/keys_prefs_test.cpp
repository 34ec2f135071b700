/*
 * Runs the keyboard settings through the real cache and real files under a temporary home. The
 * cases cover the accepted file forms, the single report for a broken file, the exact bytes
 * written, changes that write nothing, and changes kept in memory after a failed write. The cache
 * is shared by the whole process, so it is emptied around each test and before each table row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/prefs/keys.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/prefs/tests/stderr_lines.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;
using keys::Keys;
using keys::TriggerPlay;

// Only the prefix is fixed here, since the reason after the colon differs with the failure.
constexpr const char* kKeysReadFailure = "dobrix: could not read keyboard settings: ";
constexpr const char* kKeysSaveFailure = "dobrix: could not save keyboard settings: ";

// Each test starts as a new process would: no cached settings.
class KeysPrefs : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Drops settings that an earlier test in the same process may have left behind.
    keys::reset_cache_for_tests();
  }
  void TearDown() override {
    keys::reset_cache_for_tests();
    TempHome::TearDown();
  }

  // Dereferences the support folder unchecked, so it must not be called once the home override is
  // empty.
  static fs::path keys_file() { return *support_dir() / "keys.json"; }

  // The exact text expected on disk, so a change in key order, indentation or the final newline
  // fails the comparison.
  static std::string file_text(bool preset, bool trigger, int velocity, const std::string& play) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    return std::string("{\n  \"preset_keys\": ") + flag(preset) +
           ",\n  \"trigger_keys\": " + flag(trigger) +
           ",\n  \"trigger_velocity\": " + std::to_string(velocity) + ",\n  \"trigger_play\": \"" +
           play + "\"\n}\n";
  }
};

TEST_F(KeysPrefs, FileFormsAndTheirDefaults) {
  const Keys defaults;
  struct Case {
    std::optional<std::string> text;  // none: no file
    Keys expected;
    std::string message;  // prefix of the one stderr line, or empty for silence
  };
  // Out-of-range velocities that fit 32 bits are clamped, while 3000000000 fails the record. The
  // array form is positional: a short one leaves the later defaults, a fifth element is refused.
  const std::vector<Case> cases = {
      {R"({"trigger_velocity":300,"trigger_play":"post"})",
       {true, true, 127, TriggerPlay::Ricochet},
       ""},
      {R"([false,true,64,"reversed"])", {false, true, 64, TriggerPlay::Reversed}, ""},
      {R"({"trigger_play":"pre"})", {true, true, 127, TriggerPlay::Ricochet}, ""},
      {R"({"trigger_play":"ricochet","trigger_velocity":-5})",
       {true, true, 0, TriggerPlay::Ricochet},
       ""},
      {R"({"trigger_play":"Reversed"})", defaults, ""},
      {R"({"trigger_keys":false,"unknown":[1,2]})", {true, false, 127, TriggerPlay::Normal}, ""},
      {"[false]", {false, true, 127, TriggerPlay::Normal}, ""},
      {std::nullopt, defaults, ""},
      {"\n  \n", defaults, ""},
      {"{", defaults, kKeysReadFailure},
      {R"({"trigger_velocity":"64"})", defaults, kKeysReadFailure},
      {R"({"trigger_velocity":3000000000})", defaults, kKeysReadFailure},
      {R"({"trigger_play":2})", defaults, kKeysReadFailure},
      {R"([false,false,1,"normal",0])", defaults, kKeysReadFailure},
  };
  for (const Case& c : cases) {
    const std::string name = c.text.value_or("(no file)");
    // Without this, every row after the first would get the first row's cached settings.
    keys::reset_cache_for_tests();
    fs::remove(keys_file());
    if (c.text) write_file(keys_file(), *c.text);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(keys::get(), c.expected) << name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(testing::one_line_or_none(err, c.message)) << name << ": " << err;
  }
}

TEST_F(KeysPrefs, ABrokenFileIsReportedOnceAndItsDefaultsKept) {
  write_file(keys_file(), "{");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(keys::get(), Keys{});
  // The second call must come from the cache; another read would print a second line.
  EXPECT_EQ(keys::get(), Keys{});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(testing::one_line_or_none(err, kKeysReadFailure)) << err;

  // The file is not read again in this process.
  write_file(keys_file(), R"({"preset_keys":false})");
  // The file is valid by now and says false, yet the defaults cached after the failure still
  // answer.
  EXPECT_EQ(keys::get(), Keys{});
}

TEST_F(KeysPrefs, EveryChangeIsWrittenWithTheKeysInOrder) {
  // The toggle carries the value shown, so true stores false.
  keys::update(keys::InvertTriggerKeys{true});
  EXPECT_EQ(read_file(keys_file()), file_text(true, false, 127, "normal"));
  EXPECT_EQ(fs::status(keys_file()).permissions(), fs::perms(0600));
  // This returns to the defaults but differs from the cached settings, so it is still written.
  keys::update(keys::InvertTriggerKeys{false});
  EXPECT_EQ(read_file(keys_file()), file_text(true, true, 127, "normal"));
  EXPECT_EQ(keys::get(), Keys{});

  keys::update(keys::InvertPresetKeys{true});
  keys::update(keys::SetPlay{TriggerPlay::Reversed});
  keys::update(keys::SetVelocity{-20});
  // Each update rewrites the whole record, so the last file holds all three changes, with -20
  // clamped to 0.
  EXPECT_EQ(read_file(keys_file()), file_text(false, true, 0, "reversed"));
  EXPECT_EQ(keys::get(), (Keys{false, true, 0, TriggerPlay::Reversed}));
}

// Each change lands on the value a default Keys already holds; inverting a shown false, for
// example, gives the default true.
TEST_F(KeysPrefs, AChangeThatAltersNothingWritesNothing) {
  const std::vector<keys::Change> changes = {
      keys::SetVelocity{127},
      keys::SetVelocity{500},  // clamped to the 127 it already is
      keys::SetPlay{TriggerPlay::Normal},
      keys::InvertPresetKeys{false},
      keys::InvertTriggerKeys{false},
  };
  for (const keys::Change& change : changes) {
    keys::update(change);
    // The file never existed, so its absence shows that update returned before saving.
    EXPECT_FALSE(fs::exists(keys_file())) << change.index();
    EXPECT_EQ(keys::get(), Keys{}) << change.index();
  }
}

TEST_F(KeysPrefs, AChangeIsKeptWhenItCannotBeWritten) {
  // A file where the support folder's parent should be: neither read nor write can reach it.
  write_file(home / "Library", "");
  ::testing::internal::CaptureStderr();
  keys::update(keys::SetVelocity{90});
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The update first loads the settings, and that read counts as a missing file and stays silent,
  // leaving only the save line.
  EXPECT_TRUE(testing::one_line_or_none(err, kKeysSaveFailure)) << err;
  EXPECT_EQ(keys::get().trigger_velocity, 90);

  // Without a support folder nothing is written and nothing is said.
  set_home_override_for_tests(fs::path());
  ::testing::internal::CaptureStderr();
  keys::update(keys::SetPlay{TriggerPlay::Ricochet});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The velocity of 90 was never on disk, so it can only have come from the cache.
  EXPECT_EQ(keys::get(), (Keys{true, true, 90, TriggerPlay::Ricochet}));
}

}  // namespace
}  // namespace dobrix
