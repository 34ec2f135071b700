/*
 * Checks the value behaviour of the patch records: copying, equality and the text rules of names.
 * Sounds share their immutable samples by pointer, yet compare them by content. Modulation routes
 * are tagged records whose payload counts only where the kind uses it. Names are fixed byte
 * buffers filled through a character cap, a byte cap and white space trimming, and are read back
 * as checked text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "framework/utils/unicode_text.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

std::shared_ptr<const Sample> make_sample(std::vector<float> frames, float rate = 44100.0f) {
  return std::make_shared<const Sample>("hit.wav", "/s/hit.wav", rate, std::move(frames));
}

TEST(Records, KitCopySharesSamplesWithoutAllocating) {
  Patch kit;
  std::vector<std::shared_ptr<const Sample>> samples;
  for (int i = 0; i < kSounds; ++i) {
    // The first frame depends on the index, so a sample that ends up in the wrong sound is
    // noticed.
    samples.push_back(make_sample({0.1f * float(i), 0.5f}));
    kit.sounds[std::size_t(i)].osc[std::size_t(i % kOscs)].sample = samples.back();
  }
  // Two owners each: the samples vector and the kit.
  for (const auto& s : samples) ASSERT_EQ(s.use_count(), 2);

  {
    // The counter starts just before the copy, so the samples built above are not counted.
    testing::AllocCounter allocations;
    Patch copy = kit;
    EXPECT_EQ(allocations.count(), 0u);
    for (const auto& s : samples) EXPECT_EQ(s.use_count(), 3);
    EXPECT_EQ(copy, kit);
    // Equality alone would also accept a duplicated sample; the same address proves that it is
    // shared.
    EXPECT_EQ(copy.sounds[2].osc[2].sample.get(), samples[2].get());
  }

  // Dropping the copy leaves the first kit's samples intact.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].use_count(), 2);
    const auto& held = kit.sounds[i].osc[i % kOscs].sample;
    ASSERT_TRUE(held);
    EXPECT_EQ(held->frames, (std::vector<float>{0.1f * float(i), 0.5f}));
  }
}

TEST(Records, SampleEquality) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto base = make_sample({0.0f, 0.5f, -0.5f});
  auto with_nan = make_sample({0.0f, nan});
  auto nan_rate = make_sample({0.5f}, nan);
  struct Case {
    const char* what;
    std::shared_ptr<const Sample> a, b;
    bool equal;
  };
  // The NaN rows rule out a shortcut on equal pointers: one shared object must still compare
  // unequal, because NaN differs from itself.
  const std::vector<Case> cases = {
      {"both absent", nullptr, nullptr, true},
      {"one absent", base, nullptr, false},
      {"same object", base, base, true},
      {"equal copies", base, make_sample({0.0f, 0.5f, -0.5f}), true},
      {"one frame differs", base, make_sample({0.0f, 0.5f, -0.25f}), false},
      {"length differs", base, make_sample({0.0f, 0.5f}), false},
      {"rate differs", base, make_sample({0.0f, 0.5f, -0.5f}, 48000.0f), false},
      {"NaN frame, shared object", with_nan, with_nan, false},
      {"NaN rate, shared object", nan_rate, nan_rate, false},
  };
  for (const Case& c : cases) {
    Sound a, b;
    // Both sounds are otherwise default, so the sample in this slot alone decides the result.
    a.osc[1].sample = c.a;
    b.osc[1].sample = c.b;
    EXPECT_EQ(a == b, c.equal) << c.what;
  }

  // A sound whose sample holds a NaN is unequal even to its own copy.
  Sound s;
  s.osc[0].sample = with_nan;
  Sound copy = s;
  EXPECT_NE(s, copy);
}

TEST(Records, PayloadEquality) {
  using K = ModDestKind;
  struct Case {
    const char* what;
    ModDest a, b;
    bool equal;
  };
  // Bytes that a kind does not use must not affect equality: FilterRes reads only its first byte,
  // so {1, 7} equals {1, 0}, while FmAmount and MixerSend need both to match.
  const std::vector<Case> dests = {
      {"AmpLevel", ModDest::of(K::AmpLevel), ModDest::of(K::AmpLevel), true},
      {"AmpLevel ignores stray payload", ModDest::of(K::AmpLevel), {K::AmpLevel, 3, 2}, true},
      {"Off ignores payload", ModDest{}, {K::Off, 1, 1}, true},
      {"FilterRes 1 vs 2", ModDest::of(K::FilterRes, 1), ModDest::of(K::FilterRes, 2), false},
      {"FilterRes ignores second byte", ModDest::of(K::FilterRes, 1), {K::FilterRes, 1, 7}, true},
      {"FmAmount slot differs", ModDest::fm_amount(2, 0), ModDest::fm_amount(2, 1), false},
      {"FmAmount same", ModDest::fm_amount(2, 1), ModDest::fm_amount(2, 1), true},
      {"MixerSend filter differs", ModDest::mixer_send(0, 1), ModDest::mixer_send(0, 2), false},
      {"kinds differ", ModDest::of(K::OscPitch, 0), ModDest::of(K::OscShape, 0), false},
      {"ModAmount slot", ModDest::of(K::ModAmount, 5), ModDest::of(K::ModAmount, 6), false},
  };
  for (const Case& c : dests) {
    EXPECT_EQ(c.a.eq(c.b), c.equal) << c.what;
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
  }

  using S = ModSourceKind;
  EXPECT_EQ(ModSource::of(S::Velocity, 0), ModSource::of(S::Velocity, 3));
  EXPECT_NE(ModSource::of(S::Lfo, 0), ModSource::of(S::Lfo, 1));
  EXPECT_NE(ModSource::of(S::Global, 0), ModSource::of(S::Sound, 0));
  // An Off source equals the plain one despite its stray index and law.
  EXPECT_EQ((FmSource{FmSource::Kind::Off, 3, FmLaw::Exp}), FmSource::off());
  EXPECT_NE(FmSource::osc(1, FmLaw::Linear), FmSource::osc(1, FmLaw::Exp));
  EXPECT_NE(FmSource::osc(1, FmLaw::Linear), FmSource::osc(2, FmLaw::Linear));
  EXPECT_NE(MacroGlide::instant(), MacroGlide::over(Division::N1_16));
  EXPECT_EQ(MacroGlide::over(Division::N1_8t).division(), Division::N1_8t);
}

// A prefix followed by n copies of U+1F3B5, four bytes each.
std::string four_byte_chars(int n, std::string s = "") {
  for (int i = 0; i < n; ++i) s += "\xF0\x9F\x8E\xB5";
  return s;
}

TEST(Name, Capped) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  // Two limits apply, max characters and 32 bytes, and a cut never splits a character. Ten
  // four-byte characters stop at eight, exactly 32 bytes; after a leading "a" only seven fit,
  // since 1 + 28 is 29 and one more would need 33. With max 2, the text "été" keeps three bytes,
  // because characters are counted and not bytes.
  const std::vector<Case> cases = {
      {"abcdefghijk", 10, "abcdefghij"},
      {"short", 10, "short"},
      {"", 10, ""},
      {four_byte_chars(10), 10, four_byte_chars(8)},
      {four_byte_chars(10, "a"), 10, four_byte_chars(7, "a")},
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
      {std::string(40, 'x'), 40, std::string(32, 'x')},
      {"ab\xFF"
       "cd",
       10, "ab"},  // an invalid byte is cut back, never kept
  };
  for (const Case& c : cases) {
    Name n = Name::capped(c.text, c.max);
    EXPECT_EQ(std::string(n.as_str()), c.expected) << c.text;
    EXPECT_EQ(n.length, c.expected.size()) << c.text;
    // The unused tail of the buffer must be zero, whatever was cut off.
    for (std::size_t i = n.length; i < Name::kCapacity; ++i) EXPECT_EQ(n.bytes[i], 0) << c.text;
  }
}

TEST(Name, SubmittedAndViews) {
  struct Case {
    std::string typed;
    int pad;
    std::string expected;
  };
  // Trimming comes before the cut to ten characters, so leading spaces do not use up the limit. If
  // nothing remains, the name falls back to the pad's number counted from one: pad 2 gives "Sound
  // 3".
  const std::vector<Case> cases = {
      {"   ", 2, "Sound 3"},
      {"", 0, "Sound 1"},
      {"  Kick  ", 0, "Kick"},
      {"\xE3\x80\x80Hat\xC2\xA0\t", 4, "Hat"},  // ideographic and no-break spaces
      {"  Twelve chars", 1, "Twelve cha"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(Name::submitted(c.typed, c.pad).as_str()), c.expected) << c.typed;
  }

  // A legacy name may hold up to 32 bytes; its text is shown cut to ten characters, and invalid
  // bytes read as empty.
  Name legacy;
  std::string text = "abcdefghijklmnop";
  std::copy(text.begin(), text.end(), legacy.bytes.begin());
  // The buffer is filled by hand because the capped constructor used with ten characters could not
  // leave a sixteen-byte name.
  legacy.length = uint8_t(text.size());
  EXPECT_EQ(legacy.as_str(), text);
  EXPECT_EQ(legacy.sound_str(), "abcdefghij");
  // One bad byte in the middle empties the whole view; the valid "abc" before it is not returned.
  legacy.bytes[3] = 0xFF;
  EXPECT_EQ(legacy.as_str(), "");
  EXPECT_EQ(Name{}, Name::capped("", 10));
}

TEST(Name, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text, expected;
  };
  // Only the ends are trimmed, so the space inside "x y" stays. Bytes that form no complete
  // character are not white space: the cut sequence E2 80 survives, while the ordinary space after
  // it goes.
  const std::vector<Case> cases = {
      {" \t\n\v\f\rx\r", "x"},
      {"\xC2\x85\xC2\xA0x\xE1\x9A\x80", "x"},              // U+0085, U+00A0, U+1680
      {"\xE2\x80\x80x y\xE2\x80\x8A\xE2\x80\xA8", "x y"},  // U+2000, U+200A, U+2028
      {"\xE2\x80\xAFx\xE2\x81\x9F\xE3\x80\x80", "x"},      // U+202F, U+205F, U+3000
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},                  // U+200B is not white space
      {"\x1Cx", "\x1Cx"},                                  // U+001C is no White_Space either
      {" \xFF ", "\xFF"},                                  // an invalid byte is kept
      {"\xE2\x80 ", "\xE2\x80"},                           // a cut sequence is kept too
  };
  for (const Case& c : cases) EXPECT_EQ(varne::trim_white_space(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace dobrix
