/*
 * Checks how filters, LFOs and envelopes are read from and written to JSON. Most tests take one
 * valid text, replace a fragment of it, read the result and compare it with the expected record or
 * with a failed read. The enum loops tie each name to its numeric position. The last test makes
 * the same kind of change inside a whole sound file, where array lengths and the clamp also come
 * into play.
 */
#include <gtest/gtest.h>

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

// One replacement in the base text and its outcome; an expected value of nullopt means that the
// read must fail.
template <typename T>
struct Case {
  std::string from;
  std::string to;
  std::optional<T> expected;
};

// Applies every mutation to the base text; an empty `from` reads the base itself.
template <typename T>
void check_mutations(const std::string& base, const std::vector<Case<T>>& cases) {
  // The ASSERT guards the dereference below: once it passes, a value in got means there is one in
  // expected too. A failed ASSERT leaves only this helper, so the remaining cases of the table are
  // skipped while the calling test goes on.
  for (const Case<T>& c : cases) {
    std::string text = c.from.empty() ? base : mutated(base, c.from, c.to);
    std::optional<T> got = read_as<T>(text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << text;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << text;
    }
  }
}

TEST(FilterJson, FilterMutations) {
  const std::string base =
      R"({"kind":"Hp12","freq_hz":6541.6875,"res":10,"drive":20,"chain":2,"gain":100,"pan":-5})";
  const Filter f{FilterKind::Hp12, 6541.6875f, 10, 20, uint8_t(2), 100, -5};
  // Works on a copy of f, so each expected filter differs from the base only in the field that the
  // lambda sets.
  auto with = [&](auto change) {
    Filter g = f;
    change(g);
    return g;
  };
  const Filter unchained = with([](Filter& g) { g.chain.reset(); });
  // The chain is the one key that may be missing or null, yet giving it twice fails even when both
  // are null. It must fit a uint8_t: 255 reads, 256 and -1 do not. Reading does not limit values
  // to a musical range, so -3e2 gives -300 Hz. Integer fields refuse 10.0, while the float field
  // accepts 18400 without a point. Unknown keys are ignored in the object form, but an extra value
  // in the positional form fails.
  const std::vector<Case<Filter>> cases = {
      {"", "", f},
      {R"("chain":2,)", "", unchained},
      {R"("chain":2)", R"("chain":null)", unchained},
      {R"("chain":2)", R"("chain":7)", with([](Filter& g) { g.chain = 7; })},
      {R"("chain":2)", R"("chain":255)", with([](Filter& g) { g.chain = 255; })},
      {R"("chain":2)", R"("chain":256)", std::nullopt},
      {R"("chain":2)", R"("chain":-1)", std::nullopt},
      {R"("chain":2)", R"("chain":"2")", std::nullopt},
      {R"("chain":2)", R"("chain":null,"chain":null)", std::nullopt},
      {R"("freq_hz":6541.6875,)", "", std::nullopt},
      {"6541.6875", "18400", with([](Filter& g) { g.freq_hz = 18400.0f; })},
      {"6541.6875", "497.7371", with([](Filter& g) { g.freq_hz = 497.7371f; })},
      {"6541.6875", "-3e2", with([](Filter& g) { g.freq_hz = -300.0f; })},
      {"6541.6875", R"("18400")", std::nullopt},
      {"6541.6875", "null", std::nullopt},
      {R"("Hp12")", R"("Lp24")", with([](Filter& g) { g.kind = FilterKind::Lp24; })},
      {R"("Hp12")", R"({"CmbPos":null})", with([](Filter& g) { g.kind = FilterKind::CmbPos; })},
      {R"("Hp12")", R"("LP24")", std::nullopt},
      {R"("Hp12")", R"("hp12")", std::nullopt},
      {R"("Hp12")", "3", std::nullopt},
      {R"("kind":"Hp12",)", "", std::nullopt},
      {R"("res":10,)", "", std::nullopt},
      {R"("drive":20,)", "", std::nullopt},
      {R"(,"gain":100)", "", std::nullopt},
      {R"(,"pan":-5)", "", std::nullopt},
      {R"("res":10)", R"("res":10.0)", std::nullopt},
      {R"("pan":-5)", R"("pan":-5,"slope":24)", f},
      {base, R"(["Hp12",6541.6875,10,20,2,100,-5])", f},
      {base, R"(["Hp12",6541.6875,10,20,null,100,-5])", unchained},
      // "chain" cannot be left off in the positional form: the values behind it are required.
      {base, R"(["Hp12",6541.6875,10,20,100,-5])", std::nullopt},
      {base, R"(["Hp12",6541.6875,10,20,2,100,-5,0])", std::nullopt},
  };
  check_mutations(base, cases);

  // The order must match the numbering of FilterKind, since index i is cast to the enum: "CmbPos"
  // at index 10 has to read as FilterKind(10). Inserting or moving an enumerator means changing
  // this list as well. Each kind is also written back, so both directions use the same name.
  const std::vector<std::string> kinds = {"Lp24", "Lp12", "Hp24", "Hp12", "Bp12",   "Nc12",
                                          "Lpac", "Lpob", "Lpms", "Lppg", "CmbPos", "CmbNeg"};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    std::optional<Filter> got = read_as<Filter>(mutated(base, "Hp12", kinds[i]));
    ASSERT_TRUE(got) << kinds[i];
    EXPECT_EQ(got->kind, FilterKind(i)) << kinds[i];
    EXPECT_EQ(written(FilterKind(i)), "\"" + kinds[i] + "\"");
  }
}

TEST(FilterJson, FilterIsWrittenWithEveryKeyInOrder) {
  // An absent chain is written as null instead of being left out, and a whole frequency keeps its
  // decimal point, as in 20.0. The text is compared as a string, so key order and the lack of
  // spaces count too.
  EXPECT_EQ(written(Filter{FilterKind::CmbNeg, 20.0f, 0, 0, std::nullopt, 0, 0}),
            R"({"kind":"CmbNeg","freq_hz":20.0,"res":0,"drive":0,"chain":null,"gain":0,"pan":0})");
  EXPECT_EQ(written(Filter{FilterKind::Lppg, 6541.6875f, 1, 2, uint8_t(3), 4, -5}),
            R"({"kind":"Lppg","freq_hz":6541.6875,"res":1,"drive":2,"chain":3,"gain":4,"pan":-5})");
}

TEST(FilterJson, LfoMutations) {
  const std::string base =
      R"({"shape":"Sg","sync":true,"rate":10,"division":"N1_4d","humanise":3,"reset":false})";
  const Lfo lfo{LfoShape::Sg, true, 10, Division::N1_4d, 3, false};
  // No LFO key is optional: dropping any of the six fails, and so does a positional form with five
  // or seven values. Names are case-sensitive, so "N1_4D" is refused although "N1_4d" reads, and
  // an enum may also come as an object with the name as key and null as value. The number 1 does
  // not pass for true.
  const std::vector<Case<Lfo>> cases = {
      {"", "", lfo},
      {R"("reset":false)", R"("reset":false,"depth":1)", lfo},
      {base, R"(["Sg",true,10,"N1_4d",3,false])", lfo},
      {base, R"(["Sg",true,10,"N1_4d",3])", std::nullopt},
      {base, R"(["Sg",true,10,"N1_4d",3,false,0])", std::nullopt},
      {R"("N1_4d")", R"("N1_4D")", std::nullopt},
      {R"("N1_4d")", R"("1/4")", std::nullopt},
      {R"("N1_4d")", R"({"N1_4d":null})", lfo},
      {R"("sync":true)", R"("sync":1)", std::nullopt},
      {R"("reset":false)", R"("reset":null)", std::nullopt},
      {R"("Sg")", R"("sg")", std::nullopt},
      {R"("shape":"Sg",)", "", std::nullopt},
      {R"("sync":true,)", "", std::nullopt},
      {R"("rate":10,)", "", std::nullopt},
      {R"("division":"N1_4d",)", "", std::nullopt},
      {R"("humanise":3,)", "", std::nullopt},
      {R"(,"reset":false)", "", std::nullopt},
  };
  check_mutations(base, cases);

  // As with the filter kinds, the position is the enum value: "Sg" is last, at index 6. The base
  // already holds "Sg", so the final round replaces it with itself.
  const std::vector<std::string> shapes = {"Sin", "Sqr", "Ramp", "Saw", "Tri", "Sh", "Sg"};
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    std::optional<Lfo> got = read_as<Lfo>(mutated(base, "Sg", shapes[i]));
    ASSERT_TRUE(got) << shapes[i];
    EXPECT_EQ(got->shape, LfoShape(i)) << shapes[i];
  }
  // Also in enum order, which is not sorted by length: the dotted and triplet names follow the
  // plain ones, with "N1_4d" at index 9.
  const std::vector<std::string> divisions = {"N1_16", "N1_8",  "N1_4", "N1_2", "N1_1",
                                              "N2_1",  "N4_1",  "N3_2", "N3_4", "N1_4d",
                                              "N1_8d", "N1_4t", "N1_8t"};
  for (std::size_t i = 0; i < divisions.size(); ++i) {
    std::optional<Lfo> got = read_as<Lfo>(mutated(base, "N1_4d", divisions[i]));
    ASSERT_TRUE(got) << divisions[i];
    EXPECT_EQ(got->division, Division(i)) << divisions[i];
  }
}

TEST(FilterJson, EnvelopeMutations) {
  const std::string base = R"({"attack":1,"decay":2,"sustain":3,"release":4})";
  const Adsr adsr{1, 2, 3, 4};
  // All four values are required in both forms. An unknown key such as "hold" is ignored, but a
  // fifth positional value fails, and 4.0 is refused for an integer field.
  const std::vector<Case<Adsr>> cases = {
      {"", "", adsr},
      {base, "[1,2,3,4]", adsr},
      {base, "[1,2,3]", std::nullopt},
      {base, "[1,2,3,4,5]", std::nullopt},
      {R"("attack":1,)", "", std::nullopt},
      {R"("decay":2,)", "", std::nullopt},
      {R"("sustain":3,)", "", std::nullopt},
      {R"(,"release":4)", "", std::nullopt},
      {R"("release":4)", R"("release":4,"hold":0)", adsr},
      {R"("release":4)", R"("release":4.0)", std::nullopt},
  };
  check_mutations(base, cases);
}

TEST(FilterJson, SoundArraysNeedFourEntries) {
  const std::string golden = golden_sound_file();
  // These entries are searched for in the golden text, so they have to match it character for
  // character, including key order and number format such as 18400.0.
  const std::string filter =
      R"({"kind":"Lp24","freq_hz":18400.0,"res":0,"drive":0,"chain":null,"gain":127,"pan":0})";
  const std::string lfo =
      R"({"shape":"Sin","sync":false,"rate":64,"division":"N1_4","humanise":0,"reset":true})";
  const std::string env = R"({"attack":0,"decay":0,"sustain":0,"release":0})";
  struct Mutation {
    std::string from;
    std::string to;
  };
  // For each of the three arrays the first mutation removes the leading entry and leaves three,
  // and the second puts a copy in front to make five. Every entry stays valid by itself, so only
  // the count can cause the failure. The last case gives amp three positional values where it
  // needs four.
  const std::vector<Mutation> failing = {
      {R"("filters":[)" + filter + ",", R"("filters":[)"},
      {R"("filters":[)", R"("filters":[)" + filter + ","},
      {R"("lfo":[)" + lfo + ",", R"("lfo":[)"},
      {R"("lfo":[)", R"("lfo":[)" + lfo + ","},
      {R"("env":[)" + env + ",", R"("env":[)"},
      {R"("env":[)", R"("env":[)" + env + ","},
      {R"("amp":{"attack":0,"decay":40,"sustain":20,"release":30})", R"("amp":[0,40,20])"},
  };
  for (const Mutation& c : failing) {
    EXPECT_FALSE(Sound::from_json(mutated(golden, c.from, c.to))) << c.to;
  }

  // A chain beyond the filters reads, and the clamp removes it.
  std::optional<Sound> got = Sound::from_json(mutated(golden, R"("chain":null)", R"("chain":7)"));
  ASSERT_TRUE(got);
  // A filter read alone keeps a chain of 7, as the filter table shows, so the removal belongs to
  // reading a whole sound.
  EXPECT_EQ(got->filters[0].chain, std::nullopt);
  got = Sound::from_json(mutated(
      golden, R"("amp":{"attack":0,"decay":40,"sustain":20,"release":30})", R"("amp":[5,6,7,8])"));
  ASSERT_TRUE(got);
  // The positional form is accepted for an envelope nested in a sound that otherwise uses the
  // object form.
  EXPECT_EQ(got->amp, (Adsr{5, 6, 7, 8}));
}

}  // namespace
}  // namespace dobrix
