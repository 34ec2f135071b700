/*
 * Publishes kits into a NoteNameTable and compares the keys and texts it lists. A named sound asks
 * for three keys: its note, 12 above as its ricochet and 24 above as its reversed form. Where
 * sounds meet on a key their texts are joined with a slash, and unused entries read key 255. Each
 * publish replaces the previous list and raises the generation by one.
 */
#include "instrument/core/note_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

using Rows = std::vector<std::pair<int, std::string>>;

Rows rows(const NoteNameTable& t) {
  Rows out;
  for (int i = 0; i < t.count(); ++i) out.emplace_back(t.key(i), t.text(i));
  return out;
}

// A kit whose sounds are all unnamed except those given, as (pad, note, name).
Patch kit_of(const std::vector<std::tuple<int, int, std::string>>& named) {
  Patch kit;
  // An unnamed sound adds no entry, so the expected rows list the named pads alone.
  for (Sound& s : kit.sounds) s.name = Name{};
  for (const auto& [pad, note, name] : named) {
    kit.sounds[std::size_t(pad)].note = uint8_t(note);
    kit.sounds[std::size_t(pad)].name = Name::capped(name, 32);
  }
  return kit;
}

TEST(NoteNames, DefaultIsEmpty) {
  NoteNameTable t;
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.generation(), 0u);
  for (int i = 0; i < NoteNameTable::kEntries; ++i) EXPECT_EQ(t.key(i), 255) << i;
}

TEST(NoteNames, Publish) {
  const std::string a64(40, 'a');
  struct Case {
    const char* what;
    Patch kit;
    Rows expected;
  };
  // Keys above 127 are dropped one by one: note 110 keeps 110 and 122 but loses 134. The 64-byte
  // cut may fall inside a separator: four names with separators take 52 bytes, the fifth name
  // makes 62, and a space and a slash fill the rest.
  const std::vector<Case> cases = {
      {"one sound",
       kit_of({{2, 36, "kick"}}),
       {{36, "kick"}, {48, "kick ricochet"}, {60, "kick reversed"}}},
      {"two sounds on one note, in sound order",
       kit_of({{3, 40, "b"}, {1, 40, "a"}}),
       {{40, "a / b"}, {52, "a ricochet / b ricochet"}, {64, "a reversed / b reversed"}}},
      {"plain names before ricochets on a shared note",
       kit_of({{0, 50, "A"}, {1, 38, "B"}}),
       {{38, "B"}, {50, "A / B ricochet"}, {62, "A ricochet / B reversed"}, {74, "A reversed"}}},
      {"a note above 127 in an unclamped kit adds nothing",
       kit_of({{0, 200, "x"}, {1, 60, "y"}}),
       {{60, "y"}, {72, "y ricochet"}, {84, "y reversed"}}},
      {"near the top",
       kit_of({{0, 110, "t"}, {1, 120, "u"}}),
       {{110, "t"}, {120, "u"}, {122, "t ricochet"}}},
      {"name cut to ten characters",
       kit_of({{0, 100, "Long legacy name"}}),
       {{100, "Long legac"}, {112, "Long legac ricochet"}, {124, "Long legac reversed"}}},
      {"joined text cut at 64 bytes",
       kit_of({{0, 10, "abcdefghij"},
               {1, 10, "abcdefghij"},
               {2, 10, "abcdefghij"},
               {3, 10, "abcdefghij"},
               {4, 10, "abcdefghij"},
               {5, 10, "abcdefghij"}}),
       {{10, "abcdefghij / abcdefghij / abcdefghij / abcdefghij / abcdefghij /"},
        {22, "abcdefghij ricochet / abcdefghij ricochet / abcdefghij ricochet "},
        {34, "abcdefghij reversed / abcdefghij reversed / abcdefghij reversed "}}},
  };
  for (const Case& c : cases) {
    NoteNameTable t;
    t.publish(c.kit);
    EXPECT_EQ(rows(t), c.expected) << c.what;
    EXPECT_EQ(t.generation(), 1u) << c.what;
    for (int i = t.count(); i < NoteNameTable::kEntries; ++i) EXPECT_EQ(t.key(i), 255) << c.what;
  }
}

TEST(NoteNames, RepublishClearsOldEntriesWithoutAllocating) {
  NoteNameTable t;
  Patch full;
  for (int i = 0; i < kSounds; ++i) full.sounds[std::size_t(i)] = Sound::blank(i);
  t.publish(full);
  EXPECT_EQ(t.count(), 18);
  Patch one = kit_of({{0, 36, "kick"}});
  // Counting starts after both kits are built, because building them may allocate while publish
  // itself must not.
  testing::AllocCounter allocations;
  t.publish(one);
  EXPECT_EQ(allocations.count(), 0u);
  EXPECT_EQ(t.count(), 3);
  // Entry 3 held a key of the fuller kit before, so 255 shows that the shorter list cleared it.
  EXPECT_EQ(t.key(3), 255);
  EXPECT_EQ(t.generation(), 2u);
}

}  // namespace
}  // namespace dobrix
