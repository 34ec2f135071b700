/*
 * Checks how the editor scale is read, written and matched to a screen, using real files in the
 * support folder and a screen handed in through a provider. The file cases go through `saved` and
 * `remember` and look at stderr, permissions and inode as well as the value; the screen cases go
 * through `scale_fits` and `opening_scale`. The tables run many cases within one fixture, so each
 * round first resets the file or screen it depends on.
 */
#include "instrument/ui/prefs/ui_prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/prefs/current_screen.h"
#include "instrument/ui/prefs/tests/stderr_lines.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;

// Tests compare just this start of the line, so the reason printed after the colon is free to
// vary.
constexpr const char* kReadFailure = "dobrix: could not read UI scale: ";

// A laptop screen with a menu bar: 90 % (1419 by 935) is too tall for it, 80 % fits.
constexpr theme::Screen kLaptop{1440.0f, 900.0f, 1440.0f, 875.0f};

// Fixture whose helpers set the two inputs of the scale functions: the saved file and the screen.
class UiPrefs : public testing::TempHome {
 protected:
  void TearDown() override {
    // The provider is set through a free function and outlives the fixture, so a fake screen left
    // in place would reach the next test.
    ui_prefs::set_screen_provider_for_tests({});
    TempHome::TearDown();
  }

  static fs::path ui_file() { return *support_dir() / "ui.json"; }

  // The lambda holds its own copy of the screen, since the provider is called after this function
  // has returned.
  static void use_screen(std::optional<theme::Screen> screen) {
    ui_prefs::set_screen_provider_for_tests([screen] { return screen; });
  }

  // Nothing saved, or the file holding {"scale": percent}.
  static void save_scale(std::optional<std::uint16_t> percent) {
    // Removing first makes `nullopt` mean no file even after an earlier case wrote one.
    fs::remove(ui_file());
    if (percent) write_file(ui_file(), "{\"scale\": " + std::to_string(*percent) + "}");
  }
};

TEST_F(UiPrefs, SnapTakesTheNearestChoiceAndTheSmallerOnATie) {
  // 62 is 12 from 50 and 13 from 75, so it goes down, while 63 goes up; 95 lies 5 from both 90 and
  // 100 and takes the smaller.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> cases = {
      {0, 50}, {62, 50}, {63, 75}, {95, 90}, {103, 100}, {105, 100}, {118, 125}, {65535, 125}};
  for (const auto& [percent, expected] : cases) {
    EXPECT_EQ(ui_prefs::snap(percent), expected) << percent;
  }
}

TEST_F(UiPrefs, SavedScaleIsSnappedOrNone) {
  struct Case {
    std::optional<std::string> text;  // none: no file
    std::optional<std::uint16_t> expected;
    std::string message;  // prefix of the one stderr line, or empty for silence
  };
  // A missing or null scale and a blank file are silent, but a value of the wrong type is
  // reported: a string, 90.0 with its fraction, or 65536, one past the 16-bit range. An array is
  // read by position, so "[80]" passes and a second element fails.
  const std::vector<Case> cases = {
      {R"({"scale":95})", 90, ""},
      {R"({"scale":118})", 125, ""},
      {R"({"scale":117})", 110, ""},
      {R"({"scale":null})", std::nullopt, ""},
      {R"({"other":1,"scale":100})", 100, ""},
      {"[80]", 80, ""},
      {"{}", std::nullopt, ""},
      {"[]", std::nullopt, ""},
      {std::nullopt, std::nullopt, ""},
      {"", std::nullopt, ""},
      {" \n\t\r ", std::nullopt, ""},
      {"{", std::nullopt, kReadFailure},
      {R"({"scale":"90"})", std::nullopt, kReadFailure},
      {R"({"scale":-1})", std::nullopt, kReadFailure},
      {R"({"scale":65536})", std::nullopt, kReadFailure},
      {R"({"scale":90.0})", std::nullopt, kReadFailure},
      {"[90, 1]", std::nullopt, kReadFailure},
      {"90", std::nullopt, kReadFailure},
  };
  for (const Case& c : cases) {
    const std::string name = c.text.value_or("(no file)");
    fs::remove(ui_file());
    if (c.text) write_file(ui_file(), *c.text);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ui_prefs::saved(), c.expected) << name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Plain `testing` is dobrix::testing in here, which is why gtest's own names need the leading
    // `::`.
    EXPECT_TRUE(testing::one_line_or_none(err, c.message)) << name << ": " << err;
  }
}

TEST_F(UiPrefs, AFileThatCannotBeReadIsReported) {
  // A folder standing where the file belongs exists but cannot be read as text, which gives a read
  // failure without touching permissions.
  fs::create_directories(ui_file());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ui_prefs::saved(), std::nullopt);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(testing::one_line_or_none(err, kReadFailure)) << err;
}

TEST_F(UiPrefs, RememberingTheSavedScaleLeavesTheFileUntouched) {
  write_file(ui_file(), "{\"scale\":100}");
  // Backdated by an hour, so that a rewrite shows in the time even where file times are coarse.
  const auto old_time = fs::last_write_time(ui_file()) - std::chrono::hours(1);
  fs::last_write_time(ui_file(), old_time);
  struct stat before {};
  ASSERT_EQ(::stat(ui_file().c_str(), &before), 0);

  ui_prefs::remember(100);
  ui_prefs::remember(104);  // snaps to 100 as well

  struct stat after {};
  ASSERT_EQ(::stat(ui_file().c_str(), &after), 0);
  // A new file renamed over the old one would change the inode; a write in place would change the
  // time checked next.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::last_write_time(ui_file()), old_time);
  EXPECT_EQ(read_file(ui_file()), "{\"scale\":100}");
}

TEST_F(UiPrefs, RememberWritesTheSnappedScaleForTheOwnerOnly) {
  struct Case {
    std::string name;
    std::optional<std::string> old_text;  // none: not even the support folder exists
  };
  // In each case `saved` differs from 100, so `remember` has to write: none without a folder, 90,
  // and none again for text that does not parse.
  const std::vector<Case> cases = {
      {"no folder", std::nullopt},
      {"other scale", R"({"scale":90})"},
      {"broken", "{"},
  };
  for (const Case& c : cases) {
    fs::remove_all(*support_dir());
    if (c.old_text) {
      write_file(ui_file(), *c.old_text);
      // Starts wider than 0600, so the check below shows that saving narrows the mode of an
      // existing file.
      fs::permissions(ui_file(), fs::perms(0644));
    }
    ::testing::internal::CaptureStderr();
    ui_prefs::remember(103);
    (void)::testing::internal::GetCapturedStderr();

    EXPECT_EQ(read_file(ui_file()), "{\n  \"scale\": 100\n}\n") << c.name;
    EXPECT_EQ(fs::status(ui_file()).permissions(), fs::perms(0600)) << c.name;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(*support_dir())) {
      names.push_back(entry.path().filename().string());
    }
    // Any temporary file left behind by the save would show up as a second name.
    EXPECT_EQ(names, std::vector<std::string>{"ui.json"}) << c.name;
    EXPECT_EQ(ui_prefs::saved(), 100) << c.name;
  }
}

TEST_F(UiPrefs, ScaleFitsTheVisibleFrame) {
  struct Case {
    std::optional<theme::Screen> screen;
    std::uint16_t percent;
    bool fits;
  };
  // At 90 % the editor is 935 high: a frame of exactly 935 fits and 934 does not. A screen of size
  // zero fits nothing, while an unknown one fits everything.
  const std::vector<Case> cases = {
      {kLaptop, 90, false},
      {kLaptop, 80, true},
      {kLaptop, 125, false},
      // Without a usable visible frame the whole frame counts.
      {theme::Screen{1440.0f, 935.0f, 0.0f, 0.0f}, 90, true},
      {theme::Screen{1440.0f, 934.0f, 0.0f, 0.0f}, 90, false},
      {theme::Screen{0.0f, 0.0f, 0.0f, 0.0f}, 50, false},
      {std::nullopt, 125, true},
  };
  for (const Case& c : cases) {
    use_screen(c.screen);
    EXPECT_EQ(ui_prefs::scale_fits(c.percent), c.fits)
        << (c.screen ? c.screen->height : -1.0f) << " " << c.percent;
  }
}

TEST_F(UiPrefs, OpeningScaleIsTheSavedOneWhenItFits) {
  struct Case {
    std::optional<theme::Screen> screen;
    std::optional<std::uint16_t> saved;
    std::uint16_t expected;
  };
  // The theme picks 75 for the laptop though 80 would fit, so the second case shows that a fitting
  // saved scale wins over the theme.
  const std::vector<Case> cases = {
      {kLaptop, 90, 75},  // too tall: the theme's choice for the screen
      {kLaptop, 80, 80},        {kLaptop, std::nullopt, 75},
      {std::nullopt, 125, 125}, {std::nullopt, std::nullopt, 90},
  };
  for (const Case& c : cases) {
    use_screen(c.screen);
    save_scale(c.saved);
    EXPECT_EQ(ui_prefs::opening_scale(), c.expected)
        << (c.screen ? "laptop" : "unknown") << " " << c.saved.value_or(0);
  }
}

}  // namespace
}  // namespace dobrix
