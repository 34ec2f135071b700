/*
 * Turns kits into JSON text and back and checks both directions. Texts come either from kit_text,
 * which glues the required keys around sounds_text, or from Patch::to_json on a blank_kit;
 * Patch::from_json then reads them, an empty optional meaning that the text was refused. A table
 * settles which texts are refused, filled with defaults or clamped. The remaining tests pin the
 * written bytes, the version number put out, the renaming of kit macros and the reading of very
 * long inline frames.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/tests/record_json_test_util.h"
#include "testing/legacy_frames_kit.h"

namespace dobrix {
namespace {

using testing::test_data_file;
using testing::written;

// The clamp comes after the sounds are filled in, so that it covers them too. Reading clamps some
// values, so a kit with values out of range could come back different and fail the round trip
// below.
Patch blank_kit() {
  Patch kit;
  for (int i = 0; i < kSounds; ++i) kit.sounds[std::size_t(i)] = Sound::blank(i);
  kit.clamp();
  return kit;
}

std::string sounds_text(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    // The index wraps so that a count above kSounds still names an existing sound: such a text is
    // wrong only in its count.
    out += written(Sound::blank(i % kSounds));
  }
  return out + "]";
}

const std::string kMixer =
    R"({"mute":[false,false,false,false,false,false],"master":100,"soft_clip":false})";

// A kit text of the three required keys and whatever follows them.
std::string kit_text(const std::string& version, int sounds = 6, const std::string& mixer = kMixer,
                     const std::string& rest = "") {
  // The version goes in as raw text, which lets a case pass -1 or a quoted "3". `rest` follows the
  // mixer directly, so it must bring its own leading comma.
  return R"({"version":)" + version + R"(,"sounds":)" + sounds_text(sounds) + R"(,"mixer":)" +
         mixer + rest + "}";
}

TEST(KitJson, ReadingTable) {
  struct Case {
    const char* what;
    std::string text;
    std::function<void(const Patch&)> check;  // empty: the text must give nothing
  };
  const auto defaults = [](uint32_t version) {
    // Captured by value because the check runs from the table long after the call to `defaults`
    // has returned.
    return [version](const Patch& k) {
      // The version stays as read: a version 1 text gives 1, not the current 3.
      EXPECT_EQ(k.version, version);
      EXPECT_FALSE(k.clock_override);
      EXPECT_EQ(k.clock_bpm, 120);
      EXPECT_EQ(k.midi_channel, 0);
      EXPECT_EQ(k.macros, default_global_macros());
      EXPECT_TRUE(k.macro_glide.is_instant());
      for (const auto& snap : k.macro_snaps) EXPECT_FALSE(snap);
      EXPECT_FALSE(k.macro_zero_cc);
      for (const auto& cc : k.macro_snap_cc) EXPECT_FALSE(cc);
      // Index 3 is the fourth sound, hence the letter D, and index 0 its first macro, hence the 1.
      EXPECT_EQ(k.sounds[3].macros[0].name.as_str(), "Macro D1");
    };
  };
  const std::vector<Case> cases = {
      {"minimal v1", kit_text("1"), defaults(1)},
      {"minimal v2", kit_text("2"), defaults(2)},
      {"minimal v3", kit_text("3"), defaults(3)},
      {"version 0", kit_text("0"), {}},
      {"version 4", kit_text("4"), {}},
      {"version 4294967295", kit_text("4294967295"), {}},
      {"version -1", kit_text("-1"), {}},
      {"version as text", kit_text("\"3\""), {}},
      {"5 sounds", kit_text("3", 5), {}},
      {"7 sounds", kit_text("3", 7), {}},
      {"5 mutes", kit_text("3", 6, R"({"mute":[false,false,false,false,false],"master":100})"), {}},
      {"mixer without master",
       kit_text("3", 6, R"({"mute":[false,false,false,false,false,false]})"),
       {}},
      {"mixer without mute", kit_text("3", 6, R"({"master":100})"), {}},
      {"mixer without soft clip, with an unknown key",
       kit_text("3", 6, R"({"mute":[true,false,false,false,false,false],"master":90,"x":[1]})"),
       [](const Patch& k) {
         // A missing soft_clip reads as false and the unknown "x" is skipped, whereas a missing
         // mute or master refuses the kit.
         EXPECT_FALSE(k.mixer.soft_clip);
         EXPECT_TRUE(k.mixer.mute[0]);
         EXPECT_EQ(k.mixer.master, 90);
       }},
      {"short snapshot",
       kit_text("3", 6, kMixer, R"(,"macro_snaps":[null,[1,2,3],null,null])"),
       {}},
      {"three snapshots", kit_text("3", 6, kMixer, R"(,"macro_snaps":[null,null,null])"), {}},
      {"unknown top-level key", kit_text("3", 6, kMixer, R"(,"future":{"a":[1,{"b":null}]})"),
       defaults(3)},
      {"second mixer", kit_text("3", 6, kMixer, R"(,"mixer":)" + kMixer), {}},
      {"tempo and master clamped",
       kit_text("3", 6, R"({"mute":[false,false,false,false,false,false],"master":300})",
                R"(,"clock_bpm":10)"),
       [](const Patch& k) {
         // Out of range is not refused here: 10 rises to 20 BPM and a master of 300 falls to 127.
         // The channel differs: 20 is kept and 300 refuses the text.
         EXPECT_EQ(k.clock_bpm, 20);
         EXPECT_EQ(k.mixer.master, 127);
       }},
      {"channel 20 stays", kit_text("3", 6, kMixer, R"(,"midi_channel":20)"),
       [](const Patch& k) { EXPECT_EQ(k.midi_channel, 20); }},
      {"channel 300", kit_text("3", 6, kMixer, R"(,"midi_channel":300)"), {}},
      {"empty object", "{}", {}},
      {"text after the object", kit_text("3") + "x", {}},
      {"positional array", R"([3,)" + sounds_text(6) + "," + kMixer + R"(,true,140])",
       [](const Patch& k) {
         // Array elements stand for version, sounds, mixer, clock_override and clock_bpm in that
         // order; the fields after them may be left out.
         EXPECT_TRUE(k.clock_override);
         EXPECT_EQ(k.clock_bpm, 140);
       }},
      {"a number", "3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Patch> kit = Patch::from_json(c.text);
    // An empty std::function converts to false. The `continue` matters, as calling an empty one
    // throws.
    if (!c.check) {
      EXPECT_FALSE(kit);
      continue;
    }
    // A failed ASSERT leaves the whole test, so later cases do not run; the trace names the case
    // that stopped it.
    ASSERT_TRUE(kit);
    c.check(*kit);
  }
}

TEST(KitJson, WritesTheGoldenText) {
  const Patch kit = blank_kit();
  const std::string text = Patch::to_json(kit);
  EXPECT_EQ(text, Patch::to_json(kit));
  // Compared byte for byte, so a change to key order, number format or the blank sounds needs a
  // new golden file.
  EXPECT_EQ(text, test_data_file("blank_kit.json"));
  std::optional<Patch> back = Patch::from_json(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, kit);
}

TEST(KitJson, OlderVersionsAreWrittenAsCurrent) {
  std::optional<Patch> v1 = Patch::from_json(kit_text("1"));
  ASSERT_TRUE(v1);
  const std::string text = Patch::to_json(*v1);
  EXPECT_EQ(v1->version, 1u);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: 0 on a match, npos otherwise.
  EXPECT_EQ(text.rfind(R"({"version":3,)", 0), 0u);
  std::optional<Patch> v3 = Patch::from_json(text);
  ASSERT_TRUE(v3);
  EXPECT_NE(*v3, *v1);  // the version read counts in equality
  // Levelling the version shows that it was the only difference between the two kits.
  v3->version = 1;
  EXPECT_EQ(*v3, *v1);
}

TEST(KitJson, KitMacroNamesMigrate) {
  std::string macros = R"(,"macros":[)";
  for (int k = 0; k < kKitMacros; ++k) {
    if (k) macros += ",";
    macros += R"({"name":"Macro G)" + std::to_string(k + 1) + R"(","cc":0,"value":5})";
  }
  macros += "]";
  std::optional<Patch> kit = Patch::from_json(kit_text("1", 6, kMixer, macros));
  ASSERT_TRUE(kit);
  for (int k = 0; k < kKitMacros; ++k) {
    // The stored "Macro G1", "Macro G2" and so on must give way to global_macro_name(k).
    // Controller 0 reads as no controller, while the value 5 carries over.
    EXPECT_EQ(kit->macros[std::size_t(k)].name.as_str(), global_macro_name(k));
    EXPECT_FALSE(kit->macros[std::size_t(k)].cc);
    EXPECT_EQ(kit->macros[std::size_t(k)].value, 5);
  }
}

// Old kits kept their samples' frames inline; a long sample still loads.
TEST(KitJson, FiftyMegabytesOfInlineFramesRead) {
  const std::string text = testing::legacy_frames_kit(Patch::to_json(blank_kit()), 50 << 20);
  std::optional<Patch> kit = Patch::from_json(text);
  ASSERT_TRUE(kit);
  const std::shared_ptr<const Sample>& sample = kit->sounds[0].osc[0].sample;
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->name, "hit");
  // A lower bound rather than an exact count: 50 << 20 is 52,428,800, about 13 for each of
  // 4,000,000 frames.
  EXPECT_GT(sample->frames.size(), std::size_t(4'000'000));
}

}  // namespace
}  // namespace dobrix
