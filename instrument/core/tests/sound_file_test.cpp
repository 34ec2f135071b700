/*
 * Checks the JSON file form of a single Sound, mostly by writing with to_json, reading with
 * from_json and comparing whole sounds. Two sources feed the tests: the golden text of a blank
 * sound, which is edited piece by piece to probe the reader, and five generated fixtures that
 * spread over the enumerations. The tables cover versions, document shape, older spellings and
 * positional arrays. The last test makes random edits and requires that whatever still reads is
 * clamped and survives another round trip.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "instrument/core/json_pretty.h"
#include "instrument/core/tests/record_json_test_util.h"

namespace dobrix {
namespace {

using testing::golden_sound_file;
using testing::mutated;

// Global is left out because its routes point at kit macros, which a sound file does not carry;
// FixturesComeBackEqual relies on this when it expects one source kind fewer than the enumeration
// has.
constexpr std::array<ModSourceKind, 15> kLocalSources{
    ModSourceKind::Off,        ModSourceKind::Velocity, ModSourceKind::Note,
    ModSourceKind::Aftertouch, ModSourceKind::Poly,     ModSourceKind::Mpe,
    ModSourceKind::PitchBend,  ModSourceKind::Gate,     ModSourceKind::Cc,
    ModSourceKind::Random,     ModSourceKind::Lfo,      ModSourceKind::Env,
    ModSourceKind::AmpEnv,     ModSourceKind::Osc,      ModSourceKind::Sound};

// Gives slot j a target whose indices suit its kind: two for an FM amount or a mixer send, one
// otherwise. A ModAmount aims at the next slot, wrapping at the end, so a slot does not modulate
// itself.
ModDest dest_for(ModDestKind kind, int j) {
  switch (kind) {
    case ModDestKind::FmAmount:
      return ModDest::fm_amount(uint8_t(j % 4), uint8_t(j % 3));
    case ModDestKind::MixerSend:
      return ModDest::mixer_send(uint8_t(j % 4), uint8_t((j + 1) % 4));
    case ModDestKind::ModAmount:
      return ModDest::of(kind, uint8_t((j + 1) % kModSlots));
    default:
      return ModDest::of(kind, uint8_t(j % 4));
  }
}

// Fixture k of five clamped sounds without samples, whose names hold at most ten characters.
// Between them they use every variant of every enumeration and every source and target but the
// kit macros.
Sound fixture(int k) {
  // The names exercise JSON escapes and characters of two and four bytes in UTF-8. The literal is
  // split after \x9c because the "be" that follows would otherwise be read as more hex digits.
  const std::array<std::string_view, 5> names = {"Kick", "a\"b\\c\td/",
                                                 "\xc3\x9c"
                                                 "ber \xf0\x9f\xa5\x81",
                                                 "", "ten chars!"};
  // Several cutoffs have fractions, so the written number must have enough digits to give back the
  // same float.
  const std::array<float, 6> cutoffs = {20.0f, 6541.6875f, 497.7371f, 20000.0f, 18400.0f, 1234.5f};
  Sound s = Sound::blank(k % kSounds);
  s.name = Name::capped(names[std::size_t(k)], Name::kMaxChars);
  s.color = {uint8_t(k * 50), 0, 255};
  s.note = uint8_t(20 + k * 25);
  s.voices = uint8_t(1 + k);
  s.level = 30 * k;
  s.vel_level = 100 - k;
  s.pan = -63 + 30 * k;
  s.instability = 3 * k;
  // With k from 0 to 4, the remainders by 2, 3 and 5 reach each value of these small enumerations.
  s.pressure = PressureSource(k % 3);
  s.surface = Surface(k % 5);
  s.hand = Hand(k % 2);
  s.loud = Loud(k % 3);
  s.loud_from = LoudFrom(k % 5);
  s.amp = {k, 127 - k, 64, 10 * k};
  for (int i = 0; i < kOscs; ++i) {
    std::size_t u = std::size_t(i);
    // 4 * k + i moves on through the list with each oscillator and fixture, wrapping at the end:
    // fixture 2, oscillator 1 asks for entry 9. Filters, LFO shapes and divisions are chosen the
    // same way.
    s.osc[u].wave = Wave((4 * k + i) % kWaves);
    // The remainder less 60 stays within -60 to 60: k = 1 and i = 2 give 33 - 60 = -27. The cents
    // use the same trick for -100 to 100.
    s.osc[u].semitones = (k * 7 + i * 13) % 121 - 60;
    s.osc[u].cents = (k * 31 + i * 17) % 201 - 100;
    s.osc[u].shape = (k * 40 + i) % 128;
    for (int j = 0; j < kFmSlots; ++j) {
      // Every third n switches the slot off, and the others alternate between the two laws by
      // parity. For n = 4 the source is oscillator 0 with law 0 and the amount is 44.
      int n = i * 3 + j + k;
      s.fm[u].slots[std::size_t(j)] = {
          n % 3 == 0 ? FmSource::off() : FmSource::osc(uint8_t(n % 4), FmLaw(n % 2)), n * 11 % 128};
    }
    s.fm[u].through_zero = (i + k) % 2 == 1;
    for (int f = 0; f < kFilters; ++f) s.mix[u].send[std::size_t(f)] = (i * 4 + f + k) * 5 % 128;
    s.mix[u].dry = (i + k) * 20 % 128;
    s.mix[u].pan = 63 - i * 40;

    Filter& flt = s.filters[u];
    flt.kind = FilterKind((4 * k + i) % kFilterKinds);
    flt.freq_hz = cutoffs[std::size_t(i + k) % cutoffs.size()];
    flt.res = i * 30;
    flt.drive = k * 20;
    // Only the first filter is chained, to one of 1 to 3 and so not to itself; the rest cover the
    // empty case.
    flt.chain = i == 0 ? std::optional<uint8_t>(uint8_t(k % 3 + 1)) : std::nullopt;
    flt.gain = 127 - i;
    flt.pan = -i;

    Lfo& lfo = s.lfo[u];
    lfo.shape = LfoShape((4 * k + i) % kLfoShapes);
    lfo.sync = (i + k) % 2 == 0;
    lfo.rate = i * 40;
    lfo.division = Division((4 * k + i) % kDivisions);
    lfo.humanise = k;
    lfo.reset = i % 2 == 0;
    s.env[u] = {i, k, 127, i + k};
  }
  for (int j = 0; j < kModSlots; ++j) {
    // The steps of 7 and 5 start each fixture elsewhere in the source and target lists, so
    // together they reach entries that one fixture's slots would miss. Fixture 1, slot 2 takes
    // source 9, Random, and target 7, with an amount of 85 - 127 = -42.
    ModSourceKind source = kLocalSources[std::size_t(j + 7 * k) % kLocalSources.size()];
    ModDestKind dest = ModDestKind((j + 5 * k) % kModDestKinds);
    s.mods[std::size_t(j)] = {
        ModSource::of(source, uint8_t(source == ModSourceKind::Sound ? j % 8 : j % 4)),
        uint8_t((j * 5 + k) % 128), dest_for(dest, j), (j * 37 + k * 11) % 255 - 127,
        uint8_t((j + k) % 33)};
  }
  for (int m = 0; m < kSoundMacros; ++m) {
    Macro& macro = s.macros[std::size_t(m)];
    // One macro per fixture has a blank name and a controller number, and macro 7 has a name
    // outside ASCII.
    if (m == k) macro.name = Name::capped("", Name::kMaxChars);
    if (m == 7) macro.name = Name::capped("Wobble \xc3\xa9", Name::kMaxChars);
    macro.cc = m == k ? std::optional<uint8_t>(uint8_t(1 + m * 10)) : std::nullopt;
    macro.value = (m * 16 + k) % 128;
  }
  // Fixture 0 covers the instant glide; fixtures 1 to 4 use divisions 3, 7, 11 and 2.
  s.macro_glide = k == 0 ? MacroGlide::instant() : MacroGlide::over(Division((k * 4 + 12) % 13));
  // The two snapshots land two places apart, so the second does not overwrite the first. The
  // controller number set below goes to a slot that neither of them fills.
  s.macro_snaps[std::size_t(k % 4)] = std::array<int32_t, kSoundMacros>{0, 1, 2, 3, 4, 5, 6, k};
  s.macro_snaps[std::size_t((k + 2) % 4)] =
      std::array<int32_t, kSoundMacros>{127, 0, 127, 0, 127, 0, 127, 0};
  if (k % 2 == 1) s.macro_zero_cc = uint8_t(1 + k);
  s.macro_snap_cc[std::size_t((k + 1) % 4)] = uint8_t(100 + k);
  // Reading back must give an equal sound, so the fixture has to be in range before it is written.
  s.clamp();
  return s;
}

TEST(SoundFile, BlankSoundIsWrittenAsTheGolden) {
  const std::string golden = golden_sound_file();
  // Checked first, so that a changed golden text is reported by its size and not as a long
  // mismatch.
  ASSERT_EQ(golden.size(), 4336u);
  EXPECT_EQ(Sound::to_json(Sound::blank(0)), golden);
  EXPECT_EQ(Sound::from_json(golden), Sound::blank(0));
}

TEST(SoundFile, FixturesComeBackEqual) {
  std::set<int> waves, laws, fm_kinds, filter_kinds, shapes, divisions, hands, louds, loud_froms,
      pressures, surfaces, glides, sources, dests;
  bool chained = false;
  for (int k = 0; k < 5; ++k) {
    const Sound s = fixture(k);
    // Clamping again must change nothing; otherwise a failed round trip could be the fault of the
    // fixture and not of the file code.
    Sound clamped = s;
    clamped.clamp();
    ASSERT_EQ(clamped, s) << "fixture " << k << " is not clamped";
    std::string text = Sound::to_json(s);
    EXPECT_EQ(Sound::from_json(text), s) << text;

    hands.insert(int(s.hand));
    louds.insert(int(s.loud));
    loud_froms.insert(int(s.loud_from));
    pressures.insert(int(s.pressure));
    surfaces.insert(int(s.surface));
    // -1 stands for the instant glide, which has no division to record.
    glides.insert(s.macro_glide.is_instant() ? -1 : int(s.macro_glide.division()));
    if (!s.macro_glide.is_instant()) divisions.insert(int(s.macro_glide.division()));
    for (int i = 0; i < kOscs; ++i) {
      std::size_t u = std::size_t(i);
      waves.insert(int(s.osc[u].wave));
      for (const FmSlot& slot : s.fm[u].slots) {
        fm_kinds.insert(int(slot.source.kind));
        if (slot.source.kind == FmSource::Kind::Osc) laws.insert(int(slot.source.law));
      }
      filter_kinds.insert(int(s.filters[u].kind));
      chained = chained || s.filters[u].chain.has_value();
      shapes.insert(int(s.lfo[u].shape));
      divisions.insert(int(s.lfo[u].division));
    }
    for (const ModSlot& slot : s.mods) {
      sources.insert(int(slot.source.kind));
      dests.insert(int(slot.dest.kind));
    }
  }
  // These counts guard the fixtures themselves: a variant added to an enumeration but reached by
  // no fixture fails here, where the round trips alone would still pass.
  EXPECT_EQ(waves.size(), std::size_t(kWaves));
  EXPECT_EQ(laws.size(), 2u);
  EXPECT_EQ(fm_kinds.size(), 2u);
  EXPECT_EQ(filter_kinds.size(), std::size_t(kFilterKinds));
  EXPECT_EQ(shapes.size(), std::size_t(kLfoShapes));
  EXPECT_EQ(divisions.size(), std::size_t(kDivisions));
  EXPECT_EQ(hands.size(), 2u);
  EXPECT_EQ(louds.size(), 3u);
  EXPECT_EQ(loud_froms.size(), 5u);
  EXPECT_EQ(pressures.size(), 3u);
  EXPECT_EQ(surfaces.size(), 5u);
  EXPECT_GE(glides.size(), 2u);
  EXPECT_EQ(sources.size(), std::size_t(kModSourceKinds - 1));
  EXPECT_EQ(sources.count(int(ModSourceKind::Global)), 0u);
  EXPECT_EQ(dests.size(), std::size_t(kModDestKinds));
  EXPECT_TRUE(chained);
}

TEST(SoundFile, VersionTable) {
  const std::string golden = golden_sound_file();
  const std::optional<Sound> blank = Sound::blank(0);
  struct Case {
    std::string version;  // the replacement of "version":3, (empty: no version key)
    bool reads;
  };
  // Versions 1 to 3 read as plain integers, and "v1" is the one accepted string. 4294967296 is
  // 2^32 and 18446744073709551619 is 2^64 + 3, which would wrap to 0 and 3 in narrower arithmetic,
  // so the reader has to reject them by size. Even 3.0 and 3e0 fail, as does a missing, repeated
  // or differently capitalised key.
  const std::vector<Case> cases = {
      {R"("version":3,)", true},
      {R"("version":2,)", true},
      {R"("version":1,)", true},
      {R"("version":"v1",)", true},
      {R"("version":4,)", false},
      {R"("version":0,)", false},
      {R"("version":4294967295,)", false},
      {R"("version":4294967296,)", false},
      {R"("version":18446744073709551619,)", false},
      {R"("version":3.0,)", false},
      {R"("version":3e0,)", false},
      {R"("version":-1,)", false},
      {R"("version":-3,)", false},
      {R"("version":null,)", false},
      {R"("version":true,)", false},
      {R"("version":[3],)", false},
      {R"("version":{"v":3},)", false},
      {R"("version":"3",)", false},
      {R"("version":"V1",)", false},
      {R"("version":"v2",)", false},
      {R"("version":"",)", false},
      {"", false},
      {R"("version":3,"version":3,)", false},
      {R"("Version":3,)", false},
  };
  for (const Case& c : cases) {
    std::optional<Sound> got = Sound::from_json(mutated(golden, R"("version":3,)", c.version));
    EXPECT_EQ(got, c.reads ? blank : std::nullopt) << c.version;
  }

  // Either order of the two keys.
  std::string body = golden.substr(std::string_view(R"({"version":3,"sound":)").size());
  // Cutting the opening and then the outer closing brace leaves just the object of the sound,
  // ready to be placed in other wrappers.
  body.pop_back();
  for (std::string version : {"3", "2", "1", "\"v1\""}) {
    EXPECT_EQ(Sound::from_json(R"({"sound":)" + body + R"(,"version":)" + version + "}"), blank)
        << version;
  }
  EXPECT_FALSE(Sound::from_json(R"({"sound":)" + body + R"(,"version":4})"));
  EXPECT_FALSE(Sound::from_json(R"({"sound":)" + body + "}"));
}

TEST(SoundFile, DocumentShape) {
  const std::string golden = golden_sound_file();
  const std::optional<Sound> blank = Sound::blank(0);
  std::string body = golden.substr(std::string_view(R"({"version":3,"sound":)").size());
  body.pop_back();
  // A kit document of six sounds is valid JSON with a good version, but it has no "sound" key and
  // must not read as a single sound.
  const std::string kit_text = R"({"version":3,"sounds":[)" + body + "," + body + "," + body + "," +
                               body + "," + body + "," + body + R"(],"clock_bpm":120})";
  struct Case {
    std::string text;
    bool reads;
  };
  // Space, tab, carriage return and line feed may surround the document; other characters after it
  // fail. The zero byte is built as a string of length one because a literal "\0" would append
  // nothing. Unknown keys are skipped, yet their values must still be valid JSON, so [1,] and 01
  // fail. The outer object cannot be given as an array, unlike the sound inside it.
  const std::vector<Case> cases = {
      {golden + "\n", true},
      {golden + " \t\r\n", true},
      {"\n " + golden, true},
      {golden + "x", false},
      {golden + "\v", false},
      {golden + "\f", false},
      {golden + "\xc2\xa0", false},
      {golden + "{}", false},
      {golden + "}", false},
      {golden + ",", false},
      {golden + std::string(1, '\0'), false},
      {golden.substr(0, golden.size() - 1), false},
      {mutated(golden, "{", R"({"extra":{"a":[1,{"b":null}]},"more":"x",)"), true},
      {mutated(golden, "{", R"({"extra":[1,],)"), false},
      {mutated(golden, "{", R"({"extra":01,)"), false},
      {mutated(golden, R"("sound":{)", R"("sound":{},"sound":{)"), false},
      {R"({"version":3})", false},
      {kit_text, false},
      {"[3]", false},
      {"[" + body + "]", false},
      {"[3," + body + "]", false},
      {"[" + body + ",3]", false},
      {"3", false},
      {"", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    std::optional<Sound> got = Sound::from_json(c.text);
    // The message shows the first 80 and last 40 characters; the minimum keeps the start position
    // from wrapping below zero for short texts such as "3".
    EXPECT_EQ(got, c.reads ? blank : std::nullopt)
        << c.text.substr(0, 80) << " ... "
        << c.text.substr(c.text.size() - std::min<std::size_t>(c.text.size(), 40));
  }
}

TEST(SoundFile, KitMacroRoutesAreLeftOut) {
  Sound s = fixture(1);
  const ModSlot route{ModSource::of(ModSourceKind::Global, 3), 1,
                      ModDest::of(ModDestKind::FilterFreq, 2), 99, 4};
  // Slot 5 gets the kit macro route that must disappear. Slot 6 uses a macro of the sound itself
  // and targets another slot's amount, so it must survive.
  s.mods[5] = route;
  s.mods[6] = {ModSource::of(ModSourceKind::Sound, 3), 1, ModDest::of(ModDestKind::ModAmount, 1),
               127, 0};
  const Sound before = s;
  std::optional<Sound> got = Sound::from_json(Sound::to_json(s));
  ASSERT_TRUE(got);
  EXPECT_EQ(s, before);  // the caller's sound keeps its route
  EXPECT_EQ(s.mods[5], route);
  for (int j = 0; j < kModSlots; ++j) {
    std::size_t u = std::size_t(j);
    // The dropped route leaves a default slot in its place. Closing the gap would shift later
    // slots and break ModAmount targets, which name a slot by index.
    EXPECT_EQ(got->mods[u], j == 5 ? ModSlot{} : s.mods[u]) << "slot " << j;
  }
  EXPECT_EQ(Sound::to_json(s).find("Global"), std::string::npos);
}

TEST(SoundFile, LegacyForms) {
  const std::string golden = golden_sound_file();
  // The old switch of polyphonic pressure becomes the pressure choice, and is never written.
  struct PressureCase {
    std::string from;
    std::string to;
    PressureSource expected;
  };
  // A true switch turns chan, or a missing pressure key, into poly, but it does not override mpe.
  // A false switch changes nothing.
  const std::vector<PressureCase> pressures = {
      {R"("pressure":"chan")", R"("pressure":"chan","poly_aftertouch":true)", PressureSource::poly},
      {R"("pressure":"chan",)", R"("poly_aftertouch":true,)", PressureSource::poly},
      {R"("pressure":"chan")", R"("pressure":"mpe","poly_aftertouch":true)", PressureSource::mpe},
      {R"("pressure":"chan")", R"("pressure":"chan","poly_aftertouch":false)",
       PressureSource::chan},
  };
  for (const PressureCase& c : pressures) {
    std::optional<Sound> got = Sound::from_json(mutated(golden, c.from, c.to));
    ASSERT_TRUE(got) << c.to;
    EXPECT_EQ(got->pressure, c.expected) << c.to;
    // The switch is cleared once it has been applied, so the pressure choice alone carries the
    // setting from then on.
    EXPECT_FALSE(got->poly_aftertouch);
    std::string rewritten = Sound::to_json(*got);
    EXPECT_EQ(rewritten.find("poly_aftertouch"), std::string::npos);
    if (c.expected == PressureSource::poly) {
      EXPECT_NE(rewritten.find(R"("pressure":"poly")"), std::string::npos);
    }
  }
  // The switch must be a real boolean; the number 1 fails the whole read.
  EXPECT_FALSE(Sound::from_json(mutated(golden, R"("pressure":"chan")", R"("poly_aftertouch":1)")));

  // The old byte form of a name: stored bytes and length taken as they are.
  struct NameCase {
    std::string value;
    std::optional<std::vector<uint8_t>> bytes;  // all 32
    uint8_t length = 0;
  };
  // The comparison covers the full stored array, so expected bytes are filled up with zeros.
  auto padded = [](std::vector<uint8_t> b) {
    b.resize(Name::kCapacity, 0);
    return b;
  };
  // Holds the alphabet from 'a', starting over at index 26, both as bytes and as JSON text, so one
  // source serves the input and the expected value.
  std::vector<uint8_t> forty(40);
  std::string forty_text;
  for (int i = 0; i < 40; ++i) {
    forty[std::size_t(i)] = uint8_t('a' + i % 26);
    if (i > 0) forty_text += ',';
    forty_text += std::to_string(forty[std::size_t(i)]);
  }
  // The length is capped at 32 on its own, without regard to how many bytes were given: two bytes
  // with "len":40 read as length 32. Bytes past the 32nd are dropped, and those past the length
  // are kept. Values outside 0 to 255 fail in both fields, both keys are required, and neither may
  // repeat.
  const std::vector<NameCase> names = {
      {R"({"buf":[75,105,99,107,33],"len":3})", padded({75, 105, 99, 107, 33}), 3},
      {R"({"len":3,"buf":[75,105,99,107,33],"old":true})", padded({75, 105, 99, 107, 33}), 3},
      {R"({"buf":[75,105],"len":40})", padded({75, 105}), 32},
      {R"({"buf":[)" + forty_text + R"(],"len":40})",
       std::vector<uint8_t>(forty.begin(), forty.begin() + 32), 32},
      {R"({"buf":[],"len":0})", padded({}), 0},
      {R"({"buf":[255,254,0],"len":2})", padded({255, 254}), 2},
      {R"({"buf":[75,256],"len":1})", std::nullopt},
      {R"({"buf":[75,-1],"len":1})", std::nullopt},
      {R"({"buf":[75],"len":256})", std::nullopt},
      {R"({"buf":[75]})", std::nullopt},
      {R"({"len":1})", std::nullopt},
      {R"({"buf":"K","len":1})", std::nullopt},
      {R"({"buf":[75],"len":1,"len":1})", std::nullopt},
      {R"([[75],1])", std::nullopt},
  };
  for (const NameCase& c : names) {
    std::optional<Sound> got =
        Sound::from_json(mutated(golden, R"("name":"Sound 1")", R"("name":)" + c.value));
    // Must stop on a mismatch, since the expected bytes are dereferenced below.
    ASSERT_EQ(got.has_value(), c.bytes.has_value()) << c.value;
    if (!got) continue;
    EXPECT_EQ(std::vector<uint8_t>(got->name.bytes.begin(), got->name.bytes.end()), *c.bytes)
        << c.value;
    EXPECT_EQ(got->name.length, c.length) << c.value;
  }

  // The bytes behind the length count in equality.
  std::optional<Sound> a = Sound::from_json(
      mutated(golden, R"("name":"Sound 1")", R"("name":{"buf":[75,105,99,107,33],"len":3})"));
  std::optional<Sound> b =
      Sound::from_json(mutated(golden, R"("name":"Sound 1")", R"("name":"Kic")"));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->name, b->name);
  // The text ends at length 3, although 107 and 33 are still stored behind it.
  EXPECT_EQ(a->name.as_str(), "Kic");

  // A name that is not UTF-8 reads, and is written as the empty text.
  std::optional<Sound> bad = Sound::from_json(
      mutated(golden, R"("name":"Sound 1")", R"("name":{"buf":[255,254],"len":2})"));
  ASSERT_TRUE(bad);
  EXPECT_NE(Sound::to_json(*bad).find(R"({"version":3,"sound":{"name":"","color")"),
            std::string::npos);
  // A legacy name longer than ten characters is kept, and written whole.
  std::optional<Sound> longer = Sound::from_json(
      mutated(golden, R"("name":"Sound 1")", R"("name":{"buf":[)" + forty_text + R"(],"len":12})"));
  ASSERT_TRUE(longer);
  EXPECT_NE(Sound::to_json(*longer).find(R"("name":"abcdefghijkl")"), std::string::npos);
}

// The document indented by `indent` spaces a level.
std::string pretty(const JsonValue& doc, int indent) {
  // The JSON writer indents by two spaces a level, so half the leading spaces is the depth: four
  // spaces mean level 2, which becomes eight at indent 4. Indent 0 keeps the line breaks and drops
  // the leading spaces.
  std::string two = pretty_json(doc).value_or("");
  std::istringstream lines(two);
  std::string out, line;
  while (std::getline(lines, line)) {
    // Relies on each line holding something other than spaces.
    std::size_t spaces = line.find_first_not_of(' ');
    out += std::string(spaces / 2 * std::size_t(indent), ' ') + line.substr(spaces) + "\n";
  }
  return out;
}

// Every object becomes the array of its values, in order.
void to_positional(JsonValue& v) {
  for (JsonValue& item : v.items) to_positional(item);
  if (v.type != JsonType::Object) return;
  JsonValue array = JsonValue::array();
  for (JsonMember& m : v.members) {
    // The member is converted before it is moved, so nested objects become arrays as well.
    to_positional(m.value);
    array.push(std::move(m.value));
  }
  // The array is built apart and assigned last, because v still owns the members that the loop
  // walks through.
  v = std::move(array);
}

TEST(SoundFile, PrettyAndPositionalFormsReadAlike) {
  const std::string golden = golden_sound_file();
  const std::optional<Sound> blank = Sound::blank(0);
  std::optional<JsonValue> doc = read_json(golden);
  ASSERT_TRUE(doc);

  std::string four = pretty(*doc, 4);
  // Makes sure that the text really was indented anew before the reader is tried on it.
  ASSERT_NE(four.find("\n    \"sound\": {\n        \"name\": \"Sound 1\""), std::string::npos);
  EXPECT_EQ(Sound::from_json(four), blank);

  // A reference into the document, so each later change to its items shows up in the next pretty
  // text.
  JsonValue& sound = doc->members[1].value;
  ASSERT_EQ(doc->members[1].key, "sound");
  to_positional(sound);
  ASSERT_EQ(sound.items.size(), 26u);
  // The writer omits the old poly_aftertouch switch, but the positional form still counts a place
  // for it. Without this value at index 9, everything after it would be read one place too early.
  // The full form thus has 27 values.
  sound.items.insert(sound.items.begin() + 9, JsonValue::from_bool(false));
  EXPECT_EQ(Sound::from_json(pretty(*doc, 4)), blank);
  EXPECT_EQ(Sound::from_json(pretty(*doc, 0)), blank);

  // Trailing defaulted values may be left off, down to the last required one, "mods".
  sound.items.resize(22);
  // Macros left off the end come back as plain defaults and not as those of the blank sound, so
  // the expected sound has them reset. It also goes through the file form, to be compared on equal
  // terms.
  EXPECT_EQ(Sound::from_json(pretty(*doc, 2)), Sound::from_json(Sound::to_json([] {
              Sound s = Sound::blank(0);
              s.macros = {};
              return s;
            }())));
  // One value fewer removes "mods", which has no default.
  sound.items.resize(21);
  EXPECT_FALSE(Sound::from_json(pretty(*doc, 2)));
  // More values than the sound has fail.
  sound.items.resize(28, JsonValue::null());
  EXPECT_FALSE(Sound::from_json(pretty(*doc, 2)));
}

// Any sound that a file gives, written again, reads back equal: the reader accepts nothing that
// the clamp leaves out of range or that the writer cannot write.
TEST(SoundFile, MutatedFilesEitherFailOrReadBackStable) {
  const std::string base = Sound::to_json(fixture(2));
  // JSON punctuation, digits and the letters of true, false and null make edits that often stay
  // close to valid text.
  const std::string alphabet = "{}[],:\"0123456789-.e truefalsnul";
  // The fixed seed repeats the same edits on each run, so a failure can be reproduced from the
  // text it prints.
  std::mt19937 rng(12345);
  int read = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string text = base;
    // Each round makes one to three edits, each replacing, inserting or erasing one character. The
    // base is far longer than three characters, so the text cannot become empty and the remainder
    // below has a nonzero divisor.
    for (int edits = 1 + int(rng() % 3); edits > 0; --edits) {
      std::size_t at = rng() % text.size();
      char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(at, 1, c);
          break;
        default:
          text.erase(at, 1);
      }
    }
    std::optional<Sound> got = Sound::from_json(text);
    if (!got) continue;
    ++read;
    Sound clamped = *got;
    clamped.clamp();
    ASSERT_EQ(clamped, *got) << text;
    ASSERT_EQ(Sound::from_json(Sound::to_json(*got)), got) << text;
  }
  // Guards against a hollow pass: if nearly every edited text failed to read, the checks in the
  // loop would hardly run.
  EXPECT_GT(read, 100);
}

}  // namespace
}  // namespace dobrix
