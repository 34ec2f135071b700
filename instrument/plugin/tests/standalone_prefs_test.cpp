/*
 * Checks how the standalone settings live on disk: the exact JSON text, what a load accepts or
 * refuses, and which fields each remember call changes. The tests run in the fresh home that the
 * base fixture installs, and both the file() helper and the remember functions find the settings
 * there through the support folder. Several tests are tables whose rows share that one file, so a
 * row first overwrites or removes what the row before it left. The failure tests capture stderr,
 * where a remember call reports its trouble. The last test is about pinning instead, where a
 * command-line flag or an environment variable fixes a setting.
 */
#include "instrument/plugin/standalone_prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/support_dir.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/plugin/tests/temp_home.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;
namespace sp = standalone_prefs;

// The exact bytes of a default record, with its key order, indent and closing newline. An unset
// value is written as null rather than left out.
const char* const kDefaultText =
    "{\n  \"audio_device_chosen\": false,\n  \"audio_device\": null,\n  \"sample_rate\": null,\n"
    "  \"buffer_chosen\": false,\n  \"buffer\": null,\n  \"left\": null,\n  \"right\": null,\n"
    "  \"midi_chosen\": false,\n  \"midi_device\": null\n}\n";

// Reads in binary so that comparisons are byte for byte. A missing file gives an empty string,
// just as an empty file does.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Makes the parent folders first, since a fresh home has no support folder yet. The unnamed stream
// closes at the end of its statement, so the text is in the file before the caller goes on.
void spill(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Each field differs from its default, so one that is lost on the way to or from the file shows
// up. Left and right differ from each other too, which exposes a swap. The nine-element array in
// LoadTable spells out these same values and must change with them.
sp::Prefs full_prefs() {
  sp::Prefs p;
  p.audio_device_chosen = true;
  p.audio_device = "USB Audio";
  p.sample_rate = 96000;
  p.buffer_chosen = true;
  p.buffer = 256;
  p.left = 2;
  p.right = 3;
  p.midi_chosen = true;
  p.midi_device = "*";
  return p;
}

class StandalonePrefs : public TempHomeTest {
 protected:
  // Looks the folder up on each call, so it needs a home override that yields a support folder.
  fs::path file() const { return *support_dir() / "standalone.json"; }
};

// Checks both directions for each record: the text that save writes, and that load turns this text
// back into an equal record.
TEST_F(StandalonePrefs, GoldenDefaultAndFullRecords) {
  struct Case {
    const char* name;
    sp::Prefs prefs;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"default", {}, kDefaultText},
      {"full", full_prefs(),
       "{\n  \"audio_device_chosen\": true,\n  \"audio_device\": \"USB Audio\",\n"
       "  \"sample_rate\": 96000,\n  \"buffer_chosen\": true,\n  \"buffer\": 256,\n"
       "  \"left\": 2,\n  \"right\": 3,\n  \"midi_chosen\": true,\n  \"midi_device\": \"*\"\n}\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sp::save(file(), c.prefs).done()) << c.name;
    EXPECT_EQ(slurp(file()), c.text) << c.name;
    varne::Fallible<sp::Prefs> read = sp::load(file());
    ASSERT_TRUE(read) << c.name << ": " << read.error();
    EXPECT_EQ(read.value(), c.prefs) << c.name;
  }
}

TEST_F(StandalonePrefs, SaveReplacesTheFileWholeAndOwnerOnly) {
  spill(file(), "old bytes");
  // Starts from a wider mode than 0600, so the check below proves that save sets the mode itself.
  fs::permissions(file(), fs::perms(0644));
  // A second name for the old inode. Had save written in place, the twin would read the new text
  // as well.
  const fs::path twin = home_ / "twin";
  fs::create_hard_link(file(), twin);

  ASSERT_TRUE(sp::save(file(), {}).done());
  EXPECT_EQ(slurp(file()), kDefaultText);
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms(0600));
  // A new file took the old one's name: the old inode keeps its bytes.
  EXPECT_EQ(slurp(twin), "old bytes");
  // The temporary file must have been renamed or removed, not left beside the settings.
  for (const fs::directory_entry& entry : fs::directory_iterator(file().parent_path())) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  }
}

// A missing, empty or blank file counts as default settings, not as an error. Malformed text or a
// value of the wrong kind is an error.
TEST_F(StandalonePrefs, LoadTable) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: no file
    bool error;
    sp::Prefs prefs;
  };
  // What the array of two should give: elements fill the fields in order, here the flag and the
  // name, and the remaining fields keep their defaults.
  sp::Prefs two;
  two.audio_device_chosen = true;
  two.audio_device = "Speakers";
  sp::Prefs rate;
  rate.sample_rate = 44100;
  // 4294967296 is one more than the largest unsigned 32-bit value, so it must be refused rather
  // than wrapped to 0. A number written as 256.0 is refused although it is whole.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, false, {}},
      {"empty", "", false, {}},
      {"blank", " \n\t\r\n", false, {}},
      {"unknown key", "{\"sample_rate\": 44100, \"colour\": \"red\"}", false, rate},
      {"duplicate key", "{\"sample_rate\": 44100, \"sample_rate\": 48000}", true, {}},
      {"negative", "{\"sample_rate\": -1}", true, {}},
      {"fraction", "{\"sample_rate\": 48000.5}", true, {}},
      {"2^32", "{\"sample_rate\": 4294967296}", true, {}},
      {"float that is whole", "{\"buffer\": 256.0}", true, {}},
      {"array of nine", "[true, \"USB Audio\", 96000, true, 256, 2, 3, true, \"*\"]", false,
       full_prefs()},
      {"array of two", "[true, \"Speakers\"]", false, two},
      {"array of ten", "[true, \"USB Audio\", 96000, true, 256, 2, 3, true, \"*\", 1]", true, {}},
      {"not json", "sample_rate=44100", true, {}},
      {"a number", "7", true, {}},
  };
  for (const Case& c : cases) {
    // Without this, the row with no file would read the text of an earlier row.
    fs::remove(file());
    if (c.text) spill(file(), *c.text);
    varne::Fallible<sp::Prefs> read = sp::load(file());
    EXPECT_EQ(!read, c.error) << c.name << (read ? "" : ": " + read.error());
    // A row that already failed the check above holds no value to compare.
    if (!c.error && read) {
      EXPECT_EQ(read.value(), c.prefs) << c.name;
    }
  }

  // Neither a folder nor a FIFO is read; the FIFO would block a plain open.
  fs::remove(file());
  fs::create_directories(file());
  EXPECT_FALSE(sp::load(file()));
  fs::remove(file());
  ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
  EXPECT_FALSE(sp::load(file()));
}

// Each row runs one remember call on a full file and makes the same change to a record in memory;
// the two must then agree in all fields.
TEST_F(StandalonePrefs, EachRememberTouchesOnlyItsFields) {
  struct Case {
    const char* name;
    std::function<void()> remember;
    std::function<void(sp::Prefs&)> change;
  };
  // The full record already has its flags set, so these rows cannot show that a call sets one. The
  // end of the test covers that on an empty start.
  const std::vector<Case> cases = {
      {"audio device", [] { sp::remember_audio_device("HDMI"); },
       [](sp::Prefs& p) { p.audio_device = "HDMI"; }},
      {"default audio device", [] { sp::remember_audio_device(std::nullopt); },
       [](sp::Prefs& p) { p.audio_device.reset(); }},
      {"sample rate", [] { sp::remember_sample_rate(44100); },
       [](sp::Prefs& p) { p.sample_rate = 44100; }},
      {"buffer", [] { sp::remember_buffer(1024); }, [](sp::Prefs& p) { p.buffer = 1024; }},
      {"default buffer", [] { sp::remember_buffer(std::nullopt); },
       [](sp::Prefs& p) { p.buffer.reset(); }},
      {"route", [] { sp::remember_audio_route(4, 7); },
       [](sp::Prefs& p) {
         p.left = 4;
         p.right = 7;
       }},
      {"midi device", [] { sp::remember_midi_device("Pads"); },
       [](sp::Prefs& p) { p.midi_device = "Pads"; }},
      {"no midi device", [] { sp::remember_midi_device(std::nullopt); },
       [](sp::Prefs& p) { p.midi_device.reset(); }},
  };
  for (const Case& c : cases) {
    // Resets the file so that changes do not pile up from row to row.
    ASSERT_TRUE(sp::save(file(), full_prefs()).done());
    c.remember();
    sp::Prefs expected = full_prefs();
    c.change(expected);
    EXPECT_EQ(sp::load(file()).value(), expected) << c.name;
  }

  // The flags: a first choice on an empty file sets its flag and nothing else.
  fs::remove(file());
  // Choosing the default buffer leaves the value null; only the flag tells this choice from never
  // having chosen.
  sp::remember_buffer(std::nullopt);
  sp::Prefs buffer_only;
  buffer_only.buffer_chosen = true;
  EXPECT_EQ(sp::load(file()).value(), buffer_only);
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms(0600));
}

// A file that cannot be parsed must not be replaced by defaults plus the new value, as that would
// destroy what the user had. Two calls give two lines on stderr, one for each.
TEST_F(StandalonePrefs, AnUnreadableFileIsReportedAndKept) {
  spill(file(), "not json at all");
  ::testing::internal::CaptureStderr();
  sp::remember_sample_rate(48000);
  sp::remember_midi_device("Pads");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(file()), "not json at all");
  EXPECT_TRUE(err.starts_with("dobrix: could not read standalone settings: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST_F(StandalonePrefs, AFailedSaveIsReported) {
  // The support folder's place taken by a file: even root cannot make the folder.
  const fs::path support = *support_dir();
  spill(support, "a file");
  ::testing::internal::CaptureStderr();
  sp::remember_sample_rate(48000);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("dobrix: could not save standalone settings: ")) << err;
  EXPECT_EQ(slurp(support), "a file");
  // Frees the name so that a real folder can take it for the second half.
  fs::remove(support);

  // A read-only folder; root writes into it all the same.
  fs::create_directories(support);
  // Mode 0500 lets the owner list and enter the folder but not create files in it.
  fs::permissions(support, fs::perms(0500));
  ::testing::internal::CaptureStderr();
  sp::remember_sample_rate(48000);
  err = ::testing::internal::GetCapturedStderr();
  // Write permission returns before the checks, so that the tear-down can delete whatever the
  // folder holds.
  fs::permissions(support, fs::perms(0700));
  if (geteuid() != 0) {
    EXPECT_TRUE(err.starts_with("dobrix: could not save standalone settings: ")) << err;
    EXPECT_FALSE(fs::exists(file()));
  }
}

// A relative home yields no support folder. The call then does nothing and stays silent, and no
// folder appears under the working directory.
TEST_F(StandalonePrefs, NothingWithoutASupportFolder) {
  set_home_override_for_tests(fs::path("relative"));
  ::testing::internal::CaptureStderr();
  sp::remember_sample_rate(48000);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists("relative"));
}

// The flag counts alone or followed by an equals sign, but not as the start of a longer name. The
// variable counts once it is set, even to an empty string.
TEST_F(StandalonePrefs, Pinned) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> variable;
    bool pinned;
  };
  const std::vector<Case> cases = {
      {{"--output"}, std::nullopt, true},
      {{"-v", "--output=x"}, std::nullopt, true},
      {{"--outputs"}, std::nullopt, false},
      {{"--output-x"}, std::nullopt, false},
      {{}, "", true},
      {{}, "Speakers", true},
      {{}, std::nullopt, false},
  };
  testing::FakeLink link;
  testing::LinkInstalled installed(link);
  for (const Case& c : cases) {
    link.with([&](testing::FakeLinkState& s) { s.args = c.args; });
    if (c.variable) {
      setenv("VARNE_STANDALONE_OUTPUT", c.variable->c_str(), 1);
    } else {
      // Clears what an earlier row set, since the environment belongs to the whole process.
      unsetenv("VARNE_STANDALONE_OUTPUT");
    }
    EXPECT_EQ(sp::pinned("--output", "VARNE_STANDALONE_OUTPUT"), c.pinned)
        << ::testing::PrintToString(c.args) << " " << c.variable.value_or("(unset)");
  }
  unsetenv("VARNE_STANDALONE_OUTPUT");
}

}  // namespace
}  // namespace dobrix
