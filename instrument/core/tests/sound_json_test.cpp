/*
 * Checks how a sound is read from JSON text, starting from a golden file that loads as a blank
 * sound and changing one piece of it at a time. Sound::from_json has to reject text of the wrong
 * shape, fill in optional keys that are missing and clamp numbers to their ranges, while
 * Sound::deserialize, given a parsed document, keeps the raw numbers. Keys are removed through the
 * parsed document, but values are swapped in the text itself, so duplicate keys and broken JSON
 * can be tried as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/json_pretty.h"
#include "instrument/core/tests/record_json_test_util.h"

namespace dobrix {
namespace {

using testing::golden_sound_file;
using testing::mutated;
using testing::read_as;

// The sound file text without the sound's key `key`.
std::string without_key(const std::string& text, std::string_view key) {
  // Editing the parsed document removes the key whatever its value looks like. Only direct members
  // of the top-level "sound" object are compared, so dropping "name" leaves the macros' own names
  // alone. A key that isn't there changes nothing, and text that can't be parsed or written back
  // gives an empty string.
  std::optional<JsonValue> doc = read_json(text);
  if (!doc) return {};
  for (JsonMember& m : doc->members) {
    if (m.key != "sound") continue;
    std::erase_if(m.value.members, [&](const JsonMember& s) { return s.key == key; });
  }
  return pretty_json(*doc).value_or("");
}

// A clamped sound whose every defaulted key holds something other than its default.
Sound unusual_sound() {
  Sound s = Sound::blank(2);
  s.vel_level = 90;
  s.instability = 7;
  s.pressure = PressureSource::mpe;
  s.surface = Surface::Pad;
  s.hand = Hand::Rise;
  s.loud = Loud::soft;
  s.loud_from = LoudFrom::vel;
  s.macros[3].cc = 20;
  s.macros[3].value = 64;
  s.macro_glide = MacroGlide::over(Division::N1_8t);
  s.macro_snaps[1] = std::array<int32_t, kSoundMacros>{1, 2, 3, 4, 5, 6, 7, 8};
  s.macro_zero_cc = 9;
  s.macro_snap_cc[2] = 10;
  // from_json returns clamped sounds, so the round trip can compare equal only if this sound is
  // within its ranges too.
  s.clamp();
  return s;
}

TEST(SoundJson, EachRequiredKeyIsNeeded) {
  const std::string golden = golden_sound_file();
  // A control: removing nothing still takes the text through the parser and the printer. If that
  // alone broke the file, every rejection below would pass for the wrong reason.
  ASSERT_TRUE(Sound::from_json(without_key(golden, "no such key")));
  const std::vector<std::string> keys = {"name",    "color", "note", "voices", "level",
                                         "pan",     "amp",   "osc",  "fm",     "mix",
                                         "filters", "lfo",   "env",  "mods"};
  for (const std::string& key : keys) {
    EXPECT_FALSE(Sound::from_json(without_key(golden, key))) << key;
  }
}

TEST(SoundJson, EachDefaultedKeyTakesItsDefault) {
  const Sound base = unusual_sound();
  const std::string text = Sound::to_json(base);
  // With the full text known to give back base, a mismatch in the loop can come only from the
  // removed key.
  ASSERT_EQ(Sound::from_json(text), base);
  struct Case {
    std::string key;
    std::function<void(Sound&)> reset;
  };
  // Each reset writes the default over the unusual value in base. The one for macros clears the
  // whole array, names included, and not just macro 3.
  const std::vector<Case> cases = {
      {"vel_level", [&](Sound& s) { s.vel_level = 127; }},
      {"instability", [&](Sound& s) { s.instability = 0; }},
      {"pressure", [&](Sound& s) { s.pressure = PressureSource::chan; }},
      {"surface", [&](Sound& s) { s.surface = Surface::Snare; }},
      {"hand", [&](Sound& s) { s.hand = Hand::Press; }},
      {"loud", [&](Sound& s) { s.loud = Loud::hard; }},
      {"loud_from", [&](Sound& s) { s.loud_from = LoudFrom::hand; }},
      {"macros", [&](Sound& s) { s.macros = {}; }},
      {"macro_glide", [&](Sound& s) { s.macro_glide = MacroGlide::instant(); }},
      {"macro_snaps", [&](Sound& s) { s.macro_snaps = {}; }},
      {"macro_zero_cc", [&](Sound& s) { s.macro_zero_cc.reset(); }},
      {"macro_snap_cc", [&](Sound& s) { s.macro_snap_cc = {}; }},
  };
  for (const Case& c : cases) {
    Sound expected = base;
    c.reset(expected);
    // A failed read gives an empty optional, which never equals a Sound, so rejection counts as a
    // failure here too.
    EXPECT_EQ(Sound::from_json(without_key(text, c.key)), expected) << c.key;
  }
}

TEST(SoundJson, ValueMutations) {
  const std::string golden = golden_sound_file();
  const Sound blank = Sound::blank(0);
  // Builds an expected sound that differs from the blank one only by the given change, so a
  // mutation that disturbs another field is caught as well.
  auto with = [&](auto change) {
    Sound s = blank;
    change(s);
    return s;
  };
  // An empty expected means that the text must be rejected; otherwise the whole sound must match.
  // A case that expects blank shows that the new spelling means the same as the old one, or is
  // ignored.
  struct Case {
    std::string from;
    std::string to;
    std::optional<Sound> expected;
  };
  // Integers have two limits. One that the field's type can't hold is rejected, as are 256 or -1
  // for note and 2147483648 for level; one that fits but is out of range is clamped, so note 200
  // becomes 127 and pan -100 becomes -63. 60.0 is no integer here. Enum names must match in case,
  // and a choice without data may also be written as an object holding null, such as
  // {"chan":null}.
  const std::vector<Case> cases = {
      {R"("name":"Sound 1")", R"("Name":"Sound 1")", std::nullopt},
      {R"("name":"Sound 1")", R"("name":"Sound 1","name":"Sound 1")", std::nullopt},
      {R"("name":"Sound 1")", R"("name":null)", std::nullopt},
      {R"("name":"Sound 1")", R"("name":7)", std::nullopt},
      {R"("name":"Sound 1")", R"("name":["S"])", std::nullopt},
      {R"("name":"Sound 1")", R"("name":{"text":"S"})", std::nullopt},
      {R"("name":"Sound 1")", R"("name":"Twelve chars")",
       with([](Sound& s) { s.name = Name::capped("Twelve cha", 10); })},
      {R"("name":"Sound 1")", R"("name":"\u00dcber\ud83e\udd41 abcdef")", with([](Sound& s) {
         // The cap counts characters, not bytes: the two-byte U+00DC, "ber", the four-byte drum, a
         // space and "abcd" make 10 characters in 14 bytes. The literal is split after \x9c
         // because the b and e that follow are hex digits and would be read as part of the escape.
         s.name = Name::capped(
             "\xc3\x9c"
             "ber\xf0\x9f\xa5\x81 abcd",
             10);
       })},
      {R"("note":48)", R"("note":200)", with([](Sound& s) { s.note = 127; })},
      {R"("note":48)", R"("note":256)", std::nullopt},
      {R"("note":48)", R"("note":-1)", std::nullopt},
      {R"("note":48)", R"("note":60.0)", std::nullopt},
      {R"("level":100)", R"("level":500)", with([](Sound& s) { s.level = 127; })},
      {R"("level":100)", R"("level":2147483648)", std::nullopt},
      {R"("voices":4)", R"("voices":0)", with([](Sound& s) { s.voices = 1; })},
      {R"("pan":0)", R"("pan":-100)", with([](Sound& s) { s.pan = -63; })},
      {R"("color":{"r":246,"g":221,"b":54})", R"("color":[1,2,3])", with([](Sound& s) {
         // The array form goes by position: red, green, blue.
         s.color = {1, 2, 3};
       })},
      {R"("color":{"r":246,"g":221,"b":54})", R"("color":{"b":3,"r":1,"g":2})", with([](Sound& s) {
         // The object form goes by key, so b may come first, but all three keys are needed.
         s.color = {1, 2, 3};
       })},
      {R"("color":{"r":246,"g":221,"b":54})", R"("color":{"r":1,"g":2})", std::nullopt},
      {R"("color":{"r":246,"g":221,"b":54})", R"("color":[1,2,256])", std::nullopt},
      {R"("pressure":"chan")", R"("pressure":"Chan")", std::nullopt},
      {R"("pressure":"chan")", R"("pressure":{"chan":null})", blank},
      {R"("pressure":"chan")", R"("pressure":"mpe")",
       with([](Sound& s) { s.pressure = PressureSource::mpe; })},
      {R"("loud":"hard")", R"("loud":"Hard")", std::nullopt},
      {R"("loud_from":"hand")", R"("loud_from":"Vel")", std::nullopt},
      {R"("surface":"Snare")", R"("surface":"snare")", std::nullopt},
      {R"("hand":"Press")", R"("hand":"press")", std::nullopt},
      {R"("macro_glide":"Instant")", R"("macro_glide":"Division")", std::nullopt},
      {R"("macro_glide":"Instant")", R"("macro_glide":{"Division":"N1_4"})",
       with([](Sound& s) { s.macro_glide = MacroGlide::over(Division::N1_4); })},
      {R"("macro_glide":"Instant")", R"("macro_glide":{"Instant":null})", blank},
      {R"("macro_glide":"Instant")", R"("macro_glide":{"Division":"n1_4"})", std::nullopt},
      {R"("macro_glide":"Instant")", R"("macro_glide":{"Division":null})", std::nullopt},
      {R"("macro_glide":"Instant")", R"("macro_glide":"instant")", std::nullopt},
      {R"({"name":"Macro A1","cc":null,"value":0},)", "", std::nullopt},
      {R"({"name":"Macro A1","cc":null,"value":0})",
       R"({"name":"Macro A1","cc":null,"value":0},{"name":"Macro A1","cc":null,"value":0})",
       std::nullopt},
      {R"({"name":"Macro A1","cc":null,"value":0})", R"(["Mac",5])", with([](Sound& s) {
         // A macro may also be an array in the order name, cc, value. The value left off the end
         // takes its default of 0.
         s.macros[0] = Macro{Name::capped("Mac", 10), 5, 0};
       })},
      {R"({"name":"Macro A1","cc":null,"value":0})", R"({"name":"Mac","value":300})",
       with([](Sound& s) {
         // A missing cc means none, and the value 300 is clamped to 127 rather than rejected.
         s.macros[0] = Macro{Name::capped("Mac", 10), std::nullopt, 127};
       })},
      {R"({"name":"Macro A1","cc":null,"value":0})", R"({"name":"Mac","cc":0})", with([](Sound& s) {
         // Controller 0 reads as no controller, the same as null. Of a macro's three keys only the
         // name is required, as the next case shows.
         s.macros[0] = Macro{Name::capped("Mac", 10), std::nullopt, 0};
       })},
      {R"({"name":"Macro A1","cc":null,"value":0})", R"({"cc":3,"value":1})", std::nullopt},
      {R"("macro_snaps":[null,)", R"("macro_snaps":[[1,2,3,4,5,6,7,200],)", with([](Sound& s) {
         // A snap is null or exactly eight numbers, each clamped by itself; seven are rejected.
         // The outer list has a fixed length too, so dropping its first null fails.
         s.macro_snaps[0] = std::array<int32_t, kSoundMacros>{1, 2, 3, 4, 5, 6, 7, 127};
       })},
      {R"("macro_snaps":[null,)", R"("macro_snaps":[[1,2,3,4,5,6,7],)", std::nullopt},
      {R"("macro_snaps":[null,)", R"("macro_snaps":[)", std::nullopt},
      {R"("macro_zero_cc":null)", R"("macro_zero_cc":64)",
       with([](Sound& s) { s.macro_zero_cc = 64; })},
      {R"("macro_zero_cc":null)", R"("macro_zero_cc":200)", blank},
      {R"("macro_zero_cc":null)", R"("macro_zero_cc":256)", std::nullopt},
      {R"("macro_snap_cc":[null,)", R"("macro_snap_cc":[5,)",
       with([](Sound& s) { s.macro_snap_cc[0] = 5; })},
      {R"("macro_snap_cc":[null,)", R"("macro_snap_cc":[)", std::nullopt},
      {R"("macro_snap_cc":[null,)", R"("macro_snap_cc":[null,null,)", std::nullopt},
      {R"("instability":0)", R"("instability":0,"unknown":{"deep":[[{}]]})", blank},
      {R"("instability":0)", R"("instability":0,"unknown":[1,])", std::nullopt},
      {R"("freq_hz":18400.0)", R"("freq_hz":1e400)",
       with([](Sound& s) { s.filters[0].freq_hz = 20000.0f; })},
      {R"("freq_hz":18400.0)", R"("freq_hz":-1e400)",
       with([](Sound& s) { s.filters[0].freq_hz = 20.0f; })},
  };
  for (const Case& c : cases) {
    std::string text = mutated(golden, c.from, c.to);
    std::optional<Sound> got = Sound::from_json(text);
    // Must stop the test on a mismatch: the comparison below reads c.expected whenever got holds a
    // sound, and that is valid only if both hold one.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.to;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.to;
    }
  }
}

TEST(SoundJson, ReadingClampsNothing) {
  std::string text = mutated(golden_sound_file(), R"("note":48)", R"("note":200)");
  text = mutated(text, R"("freq_hz":18400.0)", R"("freq_hz":1e400)");
  std::optional<JsonValue> doc = read_json(text);
  ASSERT_TRUE(doc);
  Sound s;
  // Goes through deserialize directly, where 200 fits the type of note and so stays as written.
  // Code that calls it this way has to clamp for itself.
  ASSERT_TRUE(Sound::deserialize(*doc->find("sound"), s));
  EXPECT_EQ(s.note, 200);
  // 1e400 is beyond the range of a float and arrives as infinity, not as an error. That is why
  // from_json can clamp it to 20000 in the cases above.
  EXPECT_EQ(s.filters[0].freq_hz, std::numeric_limits<float>::infinity());
  // Macro names stay empty when the key is missing: only a kit fills them.
  ASSERT_TRUE(
      Sound::deserialize(*read_json(without_key(golden_sound_file(), "macros"))->find("sound"), s));
  // The first read left the golden file's macro names in s, so this also shows that a missing key
  // overwrites old contents.
  for (const Macro& m : s.macros) EXPECT_EQ(m.name.length, 0);
}

}  // namespace
}  // namespace dobrix
