/*
 * Checks the JSON form of a modulation slot in both directions, then what reading a whole sound
 * does to its slots. The first test compares written text character by character and reads it
 * back. The second swaps one fragment at a time in a single base text and expects either an edited
 * copy of the base slot or a failed read. The last goes through `Sound::from_json`, which clamps
 * values that the slot reader alone lets through.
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

// Takes the fields in the order of the keys in the text, so a case can be compared with its string
// from left to right.
ModSlot make_slot(ModSource source, uint8_t cc, ModDest dest, int32_t amount, uint8_t wire) {
  return ModSlot{source, cc, dest, amount, wire};
}

// Kinds without an index are bare strings, indexed ones are objects with one key, and targets with
// two parts nest an object that names both.
TEST(ModSlotJson, ExampleSlotsAreWrittenAndReadBack) {
  struct Case {
    ModSlot slot;
    std::string text;
  };
  // The default slot comes first and pins its defaults: `cc` is 1, not 0. `cc` is written whatever
  // the source is.
  const std::vector<Case> cases = {
      {ModSlot{}, R"({"source":"Off","cc":1,"dest":"Off","amount":0,"wire":0})"},
      {make_slot(ModSource::of(ModSourceKind::Env, 0), 1, ModDest::of(ModDestKind::OscPitch, 0), 0,
                 0),
       R"({"source":{"Env":0},"cc":1,"dest":{"OscPitch":0},"amount":0,"wire":0})"},
      {make_slot(ModSource::of(ModSourceKind::Sound, 3), 1, ModDest::of(ModDestKind::ModAmount, 1),
                 127, 0),
       R"({"source":{"Sound":3},"cc":1,"dest":{"ModAmount":1},"amount":127,"wire":0})"},
      {make_slot(ModSource::of(ModSourceKind::Lfo, 1), 1, ModDest::mixer_send(3, 0), -40, 2),
       R"({"source":{"Lfo":1},"cc":1,"dest":{"MixerSend":{"osc":3,"filter":0}},"amount":-40,"wire":2})"},
      {make_slot(ModSource::of(ModSourceKind::Cc), 74, ModDest::fm_amount(2, 1), -127, 32),
       R"({"source":"Cc","cc":74,"dest":{"FmAmount":{"osc":2,"slot":1}},"amount":-127,"wire":32})"},
      {make_slot(ModSource::of(ModSourceKind::Global, 15), 0, ModDest::of(ModDestKind::AmpPan), 9,
                 1),
       R"({"source":{"Global":15},"cc":0,"dest":"AmpPan","amount":9,"wire":1})"},
  };
  for (const Case& c : cases) {
    // Both directions are needed: a key misspelt the same way in writer and reader would survive a
    // round trip, but not the comparison with fixed text.
    EXPECT_EQ(written(c.slot), c.text);
    EXPECT_EQ(read_as<ModSlot>(c.text), c.slot) << c.text;
  }
}

TEST(ModSlotJson, SlotMutations) {
  const std::string base =
      R"({"source":{"Lfo":1},"cc":1,"dest":{"MixerSend":{"osc":3,"filter":0}},"amount":-40,"wire":2})";
  // Must describe the same slot as `base`; the first case, which changes nothing, checks that.
  const ModSlot slot =
      make_slot(ModSource::of(ModSourceKind::Lfo, 1), 1, ModDest::mixer_send(3, 0), -40, 2);
  // Edits a copy, so no case sees the change of another.
  auto with = [&](auto change) {
    ModSlot s = slot;
    change(s);
    return s;
  };
  // Replaces the whole source, index included, so nothing of Lfo 1 carries over into the expected
  // slot.
  auto source = [&](ModSourceKind k, uint8_t i = 0) {
    return with([=](ModSlot& s) { s.source = ModSource::of(k, i); });
  };
  auto dest = [&](ModDest d) { return with([=](ModSlot& s) { s.dest = d; }); };
  // An empty `from` leaves the base text as it is; an empty `expected` means that the read must
  // fail.
  struct Case {
    std::string from;
    std::string to;
    std::optional<ModSlot> expected;
  };
  // Both fragments are spelled exactly as they stand in `base`, because they are what gets
  // replaced there.
  const std::string source_value = R"({"Lfo":1})";
  const std::string dest_value = R"({"MixerSend":{"osc":3,"filter":0}})";
  // Only `wire` may be missing, and then reads as 0. Unknown keys are skipped, but a repeated key
  // or a surplus array element fails. Numbers are held to their 8-bit type, not to the useful
  // range: `cc` 255 and Lfo 9 pass, while 256 fails for either. A kind without an index also
  // accepts null as its value; an indexed kind needs an integer.
  const std::vector<Case> cases = {
      {"", "", slot},
      // Keys.
      {R"(,"wire":2)", "", with([](ModSlot& s) { s.wire = 0; })},
      {R"(,"amount":-40)", "", std::nullopt},
      {R"("cc":1,)", "", std::nullopt},
      {R"("source":{"Lfo":1},)", "", std::nullopt},
      {R"(,"dest":{"MixerSend":{"osc":3,"filter":0}})", "", std::nullopt},
      {R"("wire":2)", R"("wire":2,"colour":"red")", slot},
      {R"("cc":1)", R"("cc":255)", with([](ModSlot& s) { s.cc = 255; })},
      {R"("cc":1)", R"("cc":256)", std::nullopt},
      {R"("cc":1)", R"("cc":null)", std::nullopt},
      {R"("wire":2)", R"("wire":256)", std::nullopt},
      {R"("amount":-40)", R"("amount":-40.0)", std::nullopt},
      {R"("amount":-40)", R"("amount":500)", with([](ModSlot& s) { s.amount = 500; })},
      {base, R"([{"Lfo":1},1,{"MixerSend":[3,0]},-40,2])", slot},
      {base, R"([{"Lfo":1},1,{"MixerSend":[3,0]},-40])", with([](ModSlot& s) { s.wire = 0; })},
      {base, R"([{"Lfo":1},1,{"MixerSend":[3,0]}])", std::nullopt},
      {base, R"([{"Lfo":1},1,{"MixerSend":[3,0]},-40,2,0])", std::nullopt},
      // Sources.
      {source_value, R"("Velocity")", source(ModSourceKind::Velocity)},
      {source_value, R"({"Velocity":null})", source(ModSourceKind::Velocity)},
      {source_value, R"("Cc")", source(ModSourceKind::Cc)},
      {source_value, R"({"Lfo":0})", source(ModSourceKind::Lfo, 0)},
      {source_value, R"({"Lfo":9})", source(ModSourceKind::Lfo, 9)},
      {source_value, R"({"Global":255})", source(ModSourceKind::Global, 255)},
      {source_value, R"("Lfo")", std::nullopt},
      {source_value, R"({"Lfo":null})", std::nullopt},
      {source_value, R"({"Lfo":-1})", std::nullopt},
      {source_value, R"({"Lfo":256})", std::nullopt},
      {source_value, R"({"Lfo":1.0})", std::nullopt},
      {source_value, R"({"Velocity":0})", std::nullopt},
      {source_value, R"("velocity")", std::nullopt},
      {source_value, R"({"Lfo":1,"Env":1})", std::nullopt},
      {source_value, R"({})", std::nullopt},
      {source_value, "1", std::nullopt},
      {source_value, "null", std::nullopt},
      {source_value, "[]", std::nullopt},
      // Targets.
      {dest_value, R"({"MixerSend":{"filter":0,"osc":3}})", slot},
      {dest_value, R"({"MixerSend":{"osc":3,"filter":0,"level":1}})", slot},
      {dest_value, R"({"FmAmount":{"slot":2,"osc":1}})", dest(ModDest::fm_amount(1, 2))},
      {dest_value, R"({"FmAmount":[1,2]})", dest(ModDest::fm_amount(1, 2))},
      {dest_value, R"({"FmAmount":{"osc":1}})", std::nullopt},
      {dest_value, R"({"FmAmount":{"osc":1,"filter":2}})", std::nullopt},
      {dest_value, R"({"FmAmount":{"osc":1,"slot":2,"slot":2}})", std::nullopt},
      {dest_value, R"({"FmAmount":[1]})", std::nullopt},
      {dest_value, R"({"FmAmount":[1,2,3]})", std::nullopt},
      {dest_value, R"({"FmAmount":1})", std::nullopt},
      {dest_value, R"({"FmAmount":{"osc":256,"slot":0}})", std::nullopt},
      {dest_value, R"("FmAmount")", std::nullopt},
      {dest_value, R"("AmpLevel")", dest(ModDest::of(ModDestKind::AmpLevel))},
      {dest_value, R"({"AmpLevel":null})", dest(ModDest::of(ModDestKind::AmpLevel))},
      {dest_value, R"("ampLevel")", std::nullopt},
      {dest_value, R"({"AmpLevel":0})", std::nullopt},
      {dest_value, R"({"OscPitch":3})", dest(ModDest::of(ModDestKind::OscPitch, 3))},
      {dest_value, R"({"ModAmount":200})", dest(ModDest::of(ModDestKind::ModAmount, 200))},
      {dest_value, R"("OscPitch")", std::nullopt},
      {dest_value, R"({"OscPitch":null})", std::nullopt},
      {dest_value, R"({"Nowhere":1})", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string text = c.from.empty() ? base : mutated(base, c.from, c.to);
    std::optional<ModSlot> got = read_as<ModSlot>(text);
    // Stops the test on a mismatch, so `*c.expected` below is only reached when it holds a slot.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << text;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << text;
    }
  }
}

TEST(ModSlotJson, SoundSlotsAfterReading) {
  const std::string golden = golden_sound_file();
  const std::string empty = R"({"source":"Off","cc":1,"dest":"Off","amount":0,"wire":0})";
  // The number of slots is fixed: one fewer or one more makes the whole sound unreadable. The
  // comma goes with the slot, so the array stays well formed.
  EXPECT_FALSE(Sound::from_json(mutated(golden, "," + empty, "")));
  EXPECT_FALSE(Sound::from_json(mutated(golden, "," + empty, "," + empty + "," + empty)));

  // Slot 5 aiming at its own amount loses its target and amount when clamped.
  std::string text = golden;
  std::size_t at = 0;
  // Each search starts one past the last hit, so six of them reach the sixth empty slot. That is
  // index 5 only while the golden sound's first six slots are all empty.
  for (int j = 0; j <= 5; ++j) at = text.find(empty, at + 1);
  // Has to stop the test here, since `replace` throws when given `npos`.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, empty.size(),
               R"({"source":"Velocity","cc":1,"dest":{"ModAmount":5},"amount":90,"wire":0})");
  std::optional<Sound> got = Sound::from_json(text);
  ASSERT_TRUE(got);
  // The source stays Velocity: the slot is not reset as a whole.
  EXPECT_EQ(got->mods[5], make_slot(ModSource::of(ModSourceKind::Velocity), 1, ModDest{}, 0, 0));
  // Values beyond the slot's ranges read and are clamped.
  got = Sound::from_json(
      mutated(golden, empty, R"({"source":"Off","cc":200,"dest":"Off","amount":-300,"wire":99})"));
  ASSERT_TRUE(got);
  // `cc` 200 becomes 127, amount -300 becomes -127 and `wire` 99 becomes 32.
  EXPECT_EQ(got->mods[0], make_slot(ModSource{}, 127, ModDest{}, -127, 32));
}

}  // namespace
}  // namespace dobrix
