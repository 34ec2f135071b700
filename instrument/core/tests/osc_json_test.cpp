/*
 * Checks the JSON form of oscillators, FM slots and rows, mixer strips and whole sounds. Most
 * tests take one valid text, replace a piece of it through mutated, and check whether the result
 * reads and what value comes out. Records may be written as objects or as arrays in field order; a
 * missing field or a wrong array length makes the read fail, while an unknown key is ignored.
 * Writing uses one fixed form, with keys in order and no spaces, which the tests compare as exact
 * text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/tests/record_json_test_util.h"

namespace dobrix {
namespace {

using testing::golden_sound_file;
using testing::mutated;
using testing::read_as;
using testing::written;

// One edit of a valid text: from is replaced by to, and reads says whether the result must still
// be accepted.
struct Mutation {
  std::string from;
  std::string to;
  bool reads;
};

// Numbers must be written as plain integers: -12.0 and -1.2e1 equal -12 but are refused. A wave
// may stand as a string or as an object with its name and null. The sample key is required even
// when its value is null, and giving it twice fails the read.
TEST(OscJson, OscillatorMutations) {
  const std::string base = R"({"wave":"Saw","semitones":-12,"cents":5,"shape":3,"sample":null})";
  Osc expected;
  expected.wave = Wave::Saw;
  expected.semitones = -12;
  expected.cents = 5;
  expected.shape = 3;
  // The unedited base has to read first, otherwise the refused edits below would prove nothing.
  ASSERT_EQ(read_as<Osc>(base), expected);

  // Mutations that read give the base oscillator.
  const std::vector<Mutation> cases = {
      {R"(,"sample":null)", "", false},
      {R"("wave":"Saw",)", "", false},
      {R"("semitones":-12,)", "", false},
      {R"("cents":5,)", "", false},
      {R"("shape":3,)", "", false},
      {R"("sample":null)", R"("sample":null,"extra":{"a":[1,null]})", true},
      {R"("Saw")", R"({"Saw":null})", true},
      {R"("Saw")", R"("saw")", false},
      {R"("Saw")", R"("SAW")", false},
      {R"("Saw")", R"({"Saw":1})", false},
      {R"("Saw")", "2", false},
      {"-12", "-12.0", false},
      {"-12", "-1.2e1", false},
      {"-12", R"("-12")", false},
      {"-12", "null", false},
      {R"("sample":null)", R"("sample":42)", false},
      {R"("sample":null)", R"("sample":[1,2])", false},
      {R"("sample":null)", R"("sample":null,"sample":null)", false},
      {base, R"(["Saw",-12,5,3,null])", true},
      {base, R"(["Saw",-12,5,3])", false},
      {base, R"(["Saw",-12,5,3,null,0])", false},
      {base, "null", false},
  };
  for (const Mutation& c : cases) {
    std::string text = mutated(base, c.from, c.to);
    std::optional<Osc> got = read_as<Osc>(text);
    ASSERT_EQ(got.has_value(), c.reads) << text;
    if (got) {
      EXPECT_EQ(*got, expected) << text;
    }
  }

  // Every wave name in declaration order; case matters.
  const std::vector<std::string> waves = {"Sin",  "Sqr", "Saw", "Tri", "White",
                                          "Pink", "Wav", "Phy", "Phx"};
  // The position in the list is the enum's number, so Sin must be 0 and Phx 8; a reordered enum
  // fails here.
  for (std::size_t i = 0; i < waves.size(); ++i) {
    std::optional<Osc> got = read_as<Osc>(mutated(base, "Saw", waves[i]));
    ASSERT_TRUE(got) << waves[i];
    EXPECT_EQ(got->wave, Wave(i)) << waves[i];
    EXPECT_EQ(written(Wave(i)), "\"" + waves[i] + "\"");
  }
}

TEST(OscJson, SampleIsWrittenAsItsPathOrNull) {
  struct Case {
    std::shared_ptr<const Sample> sample;
    std::string value;
  };
  // The last case has a quote in its path, which must be escaped in the output.
  const std::vector<Case> cases = {
      {nullptr, "null"},
      {std::make_shared<const Sample>("wave", "", 48000.0f, std::vector<float>{0.5f}), "null"},
      {std::make_shared<const Sample>("kick.wav", "kits/kick.wav", 0.0f, std::vector<float>{}),
       R"("kits/kick.wav")"},
      {std::make_shared<const Sample>("a\"b.wav", "/x/a\"b.wav", 44100.0f,
                                      std::vector<float>{0.1f}),
       R"("/x/a\"b.wav")"},
  };
  for (const Case& c : cases) {
    Osc osc;
    osc.wave = Wave::Tri;  // the path is written whatever the wave
    osc.sample = c.sample;
    EXPECT_EQ(written(osc),
              R"({"wave":"Tri","semitones":0,"cents":0,"shape":0,"sample":)" + c.value + "}");
  }

  // Reading stores the path and takes the name from its last part, kick.wav. It loads no audio, so
  // frames is empty.
  std::optional<Osc> got =
      read_as<Osc>(R"({"wave":"Wav","semitones":0,"cents":0,"shape":0,"sample":"kits/kick.wav"})");
  ASSERT_TRUE(got && got->sample);
  EXPECT_EQ(got->sample->path, "kits/kick.wav");
  EXPECT_EQ(got->sample->name, "kick.wav");
  EXPECT_TRUE(got->sample->frames.empty());

  // In a whole sound: only the second oscillator holds a sample.
  Sound sound = Sound::blank(0);
  sound.osc[1].sample =
      std::make_shared<const Sample>("hit.wav", "hit.wav", 0.0f, std::vector<float>{});
  // The search text spans the first two oscillators side by side, which proves that the path
  // landed in the second and the first still says null.
  std::string text = Sound::to_json(sound);
  EXPECT_NE(text.find(R"("osc":[{"wave":"Sin","semitones":0,"cents":0,"shape":0,"sample":null},)"
                      R"({"wave":"Sin","semitones":0,"cents":0,"shape":0,"sample":"hit.wav"},)"),
            std::string::npos)
      << text;
}

// Off carries no data, so it is a string or an object with null; Osc needs its index and law. The
// source object must hold exactly one variant: none or two fail. The index has 8 bits, so 255
// reads while 256 and -1 do not, and 9 reads although no such oscillator exists.
TEST(OscJson, FmSlotMutations) {
  const std::string base = R"({"source":{"Osc":{"index":2,"law":"Exp"}},"amount":5})";
  struct Case {
    std::string from;
    std::string to;
    // No value means that the read must fail.
    std::optional<FmSlot> expected;
  };
  auto slot = [](FmSource source, int32_t amount) { return FmSlot{source, amount}; };
  // Shared by the edits that change the notation but not the meaning, such as swapped keys or the
  // array form.
  const FmSlot osc2 = slot(FmSource::osc(2, FmLaw::Exp), 5);
  const std::vector<Case> cases = {
      {"", "", osc2},
      {R"({"index":2,"law":"Exp"})", R"({"law":"Exp","index":2})", osc2},
      {R"({"index":2,"law":"Exp"})", R"({"index":2,"law":"Exp","gain":1})", osc2},
      {R"({"index":2,"law":"Exp"})", R"([2,"Exp"])", osc2},
      {R"("index":2)", R"("index":9)", slot(FmSource::osc(9, FmLaw::Exp), 5)},
      {R"("index":2)", R"("index":255)", slot(FmSource::osc(255, FmLaw::Exp), 5)},
      {R"("Exp")", R"("Linear")", slot(FmSource::osc(2, FmLaw::Linear), 5)},
      {R"({"Osc":{"index":2,"law":"Exp"}})", R"("Off")", slot(FmSource::off(), 5)},
      {R"({"Osc":{"index":2,"law":"Exp"}})", R"({"Off":null})", slot(FmSource::off(), 5)},
      {R"("amount":5)", R"("amount":-300)", slot(FmSource::osc(2, FmLaw::Exp), -300)},
      {base, R"([{"Osc":[2,"Exp"]},5])", osc2},
      {R"("index":2)", R"("index":256)", std::nullopt},
      {R"("index":2)", R"("index":-1)", std::nullopt},
      {R"("index":2)", R"("index":2.0)", std::nullopt},
      {R"(,"law":"Exp")", "", std::nullopt},
      {R"("index":2,)", "", std::nullopt},
      {R"("Exp")", R"("exp")", std::nullopt},
      {R"({"index":2,"law":"Exp"})", R"([2])", std::nullopt},
      {R"({"index":2,"law":"Exp"})", R"([2,"Exp",0])", std::nullopt},
      {R"({"index":2,"law":"Exp"})", "null", std::nullopt},
      {R"({"Osc":{"index":2,"law":"Exp"}})", R"("Osc")", std::nullopt},
      {R"({"Osc":{"index":2,"law":"Exp"}})", R"("off")", std::nullopt},
      {R"({"Osc":{"index":2,"law":"Exp"}})", R"({"Off":0})", std::nullopt},
      {R"({"Osc":{"index":2,"law":"Exp"}})", R"({"Off":null,"Osc":[2,"Exp"]})", std::nullopt},
      {R"({"Osc":{"index":2,"law":"Exp"}})", R"({})", std::nullopt},
      {R"(,"amount":5)", "", std::nullopt},
      {R"("amount":5)", R"("amount":5.5)", std::nullopt},
      {base, R"([{"Osc":[2,"Exp"]}])", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string text = c.from.empty() ? base : mutated(base, c.from, c.to);
    std::optional<FmSlot> got = read_as<FmSlot>(text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << text;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << text;
    }
  }

  // Of the accepted notations the writer picks the object form for Osc and the bare string for
  // Off.
  EXPECT_EQ(written(slot(FmSource::osc(3, FmLaw::Linear), 0)),
            R"({"source":{"Osc":{"index":3,"law":"Linear"}},"amount":0})");
  EXPECT_EQ(written(slot(FmSource::off(), 0)), R"({"source":"Off","amount":0})");
}

TEST(OscJson, FmRowAndMixerStripMutations) {
  const std::string slot = R"({"source":"Off","amount":0})";
  const std::string row =
      "{\"slots\":[" + slot + "," + slot + "," + slot + "],\"through_zero\":true}";
  // A row has exactly three slots: the edits make it four and two. The flag takes true or false,
  // not 1.
  const std::vector<Mutation> rows = {
      {"", "", true},
      {"[" + slot, "[" + slot + "," + slot, false},
      {"[" + slot + ",", "[", false},
      {R"("through_zero":true)", R"("through_zero":1)", false},
      {R"(,"through_zero":true)", "", false},
      {row, "[[" + slot + "," + slot + "," + slot + "],true]", true},
      {row, "[[" + slot + "," + slot + "," + slot + "]]", false},
  };
  for (const Mutation& c : rows) {
    std::string text = c.from.empty() ? row : mutated(row, c.from, c.to);
    std::optional<FmRow> got = read_as<FmRow>(text);
    ASSERT_EQ(got.has_value(), c.reads) << text;
    if (got) {
      EXPECT_TRUE(got->through_zero) << text;
    }
  }

  const std::string mix = R"({"send":[1,2,3,4],"dry":5,"pan":-6})";
  const OscMix expected{{1, 2, 3, 4}, 5, -6};
  // send needs four whole numbers, so three, five or a 4.5 fail. The array form nests send as its
  // first entry and must stop after pan.
  const std::vector<Mutation> mixes = {
      {"", "", true},
      {R"("pan":-6)", R"("pan":-6,"mute":true)", true},
      {mix, R"([[1,2,3,4],5,-6])", true},
      {mix, R"([[1,2,3,4],5])", false},
      {mix, R"([[1,2,3,4],5,-6,0])", false},
      {"[1,2,3,4]", "[1,2,3]", false},
      {"[1,2,3,4]", "[1,2,3,4,5]", false},
      {"[1,2,3,4]", "[1,2,3,4.5]", false},
      {R"("dry":5,)", "", false},
      {R"(,"pan":-6)", "", false},
      {R"("send":[1,2,3,4],)", "", false},
  };
  for (const Mutation& c : mixes) {
    std::string text = c.from.empty() ? mix : mutated(mix, c.from, c.to);
    std::optional<OscMix> got = read_as<OscMix>(text);
    ASSERT_EQ(got.has_value(), c.reads) << text;
    if (got) {
      EXPECT_EQ(*got, expected) << text;
    }
  }
}

TEST(OscJson, SoundArraysNeedFourEntries) {
  const std::string golden = golden_sound_file();
  // This text and the two below must match the golden file byte for byte, since the edits search
  // for them behind the array names.
  const std::string osc = R"({"wave":"Sin","semitones":0,"cents":0,"shape":0,"sample":null})";
  const std::string row =
      R"({"slots":[{"source":"Off","amount":0},{"source":"Off","amount":0},{"source":"Off","amount":0}],"through_zero":false})";
  const std::string mix = R"({"send":[0,0,0,0],"dry":0,"pan":0})";
  // Each array is tried with its first entry removed and with one added in front, giving three and
  // five entries in place of four.
  const std::vector<Mutation> cases = {
      {R"("osc":[)" + osc + ",", R"("osc":[)", false},
      {R"("osc":[)", R"("osc":[)" + osc + ",", false},
      {R"("fm":[)" + row + ",", R"("fm":[)", false},
      {R"("fm":[)", R"("fm":[)" + row + ",", false},
      {R"("mix":[)" + mix + ",", R"("mix":[)", false},
      {R"("mix":[)", R"("mix":[)" + mix + ",", false},
      // A modulator index beyond the oscillators reads, and the clamp turns it off.
      {R"({"source":"Off","amount":0})", R"({"source":{"Osc":{"index":9,"law":"Exp"}},"amount":0})",
       true},
  };
  for (const Mutation& c : cases) {
    std::string text = mutated(golden, c.from, c.to);
    std::optional<Sound> got = Sound::from_json(text);
    ASSERT_EQ(got.has_value(), c.reads) << c.to;
    if (got) {
      // from_json clamps what it has read, so index 9 comes back as Off, whereas reading a lone
      // slot, as in the FM slot test, keeps the 9.
      EXPECT_EQ(got->fm[0].slots[0].source, FmSource::off());
    }
  }
}

}  // namespace
}  // namespace dobrix
