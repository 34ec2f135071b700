/*
 * Checks the preset file layout byte by byte, and the cleaning of names into file names. One
 * helper cuts the metadata out of a written file and another builds files by hand, so writer and
 * reader are each held to the layout and not just to each other. The layout is four magic bytes, a
 * 32-bit version, a 32-bit metadata length, the metadata text, a 64-bit state length and the
 * state, with numbers little-endian.
 */
#include "framework/core/preset_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/safe_filename.h"
#include "testing/bytes_of.h"

namespace varne {
namespace {

using Bytes = std::vector<std::uint8_t>;
using dobrix::testing::bytes_of;
using namespace std::string_literals;

std::string meta_text(const Bytes& file) {
  // The cast keeps the shift of the top byte unsigned, as a plain byte would be promoted to int.
  // The caller must pass at least 12 + len bytes, since no bound is checked here.
  std::uint32_t len = file[8] | file[9] << 8 | file[10] << 16 | std::uint32_t(file[11]) << 24;
  return std::string(file.begin() + 12, file.begin() + 12 + len);
}

// A file with this metadata text and state, its lengths as given.
Bytes raw_file(std::string_view meta, std::string_view state, std::uint64_t state_len) {
  Bytes out = bytes_of("VNPS");
  for (std::uint32_t v : {1u, std::uint32_t(meta.size())}) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  }
  out.insert(out.end(), meta.begin(), meta.end());
  // The length comes from state_len and not from state.size(), so a case can claim more state than
  // follows.
  for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(state_len >> (8 * i)));
  out.insert(out.end(), state.begin(), state.end());
  return out;
}

TEST(PresetFile, WritesMetadataLines) {
  const Bytes bass = write_preset_file(PresetMeta{.name = "Bass"}, {});
  // 4 magic + 4 version + 4 length + 10 text + 8 state length + 0 state = 30.
  EXPECT_EQ(bass.size(), 30u);
  EXPECT_EQ(meta_text(bass), "name=Bass\n");
  // The s suffix makes a std::string of the literal's full length, so the three zero bytes of
  // version 1 stay in the comparison.
  EXPECT_EQ(Bytes(bass.begin(), bass.begin() + 8), bytes_of("VNPS\x01"s
                                                            "\0\0\0"));

  struct Case {
    const char* what;
    PresetMeta meta;
    std::string text;
  };
  // Fields left at their defaults write no line. Tags are joined by commas after losing their own,
  // so {"", ","} is two empty tags and one separator.
  const std::vector<Case> cases = {
      {"line breaks", PresetMeta{.name = "two\nlines", .comment = "a\r\nb"},
       "name=twolines\ncomment=ab\n"},
      {"tags lose commas", PresetMeta{.tags = {"a,b", "", "c"}}, "tags=ab,,c\n"},
      {"empty tags still leave their separator", PresetMeta{.tags = {"", ","}, .is_default = true},
       "tags=,\ndefault=1\n"},
      {"empty tag list", PresetMeta{.tags = {}}, ""},
      {"every key in order", PresetMeta{"u", "n", "c", "a", "m", {"t"}, true},
       "uuid=u\nname=n\ncategory=c\nauthor=a\ncomment=m\ntags=t\ndefault=1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(meta_text(write_preset_file(c.meta, {})), c.text) << c.what;
}

TEST(PresetFile, ReadsBackWhatItWrote) {
  const PresetMeta meta{"id", "Name", "Cat", "Me", "Note", {"x", "y"}, true};
  const Bytes state = bytes_of("state bytes");
  const Bytes file = write_preset_file(meta, state);
  std::optional<PresetFile> read = parse_preset_file(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->meta, meta);
  EXPECT_EQ(read->state, state);

  std::optional<PresetSections> sections = parse_sections(file);
  ASSERT_TRUE(sections);
  // The state comes last in the file, so its view must start state.size() bytes before the end.
  EXPECT_EQ(sections->state.data(), file.data() + file.size() - state.size())
      << "the state is a view into the file";

  std::optional<PresetFile> tags =
      parse_preset_file(write_preset_file(PresetMeta{.tags = {"a,b", "", "c"}}, {}));
  ASSERT_TRUE(tags);
  // The tags were written as "ab,,c"; the reader drops the empty one, so this list does not
  // survive the round trip unchanged.
  EXPECT_EQ(tags->meta.tags, (std::vector<std::string>{"ab", "c"}));
}

TEST(PresetFile, ReadsMetadataLineByLine) {
  struct Case {
    const char* what;
    std::string text;
    PresetMeta expected;
  };
  const std::vector<Case> cases = {
      {"CR before LF dropped", "default=1\r\nname=a\r\n",
       PresetMeta{.name = "a", .is_default = true}},
      {"default only for 1", "default=yes\n", PresetMeta{}},
      {"later default clears", "default=1\ndefault=0\n", PresetMeta{}},
      {"later key wins", "name=a\nname=b\n", PresetMeta{.name = "b"}},
      {"last line without LF", "name=a\nauthor=z", PresetMeta{.name = "a", .author = "z"}},
      {"split at the first =", "comment=x=y\n", PresetMeta{.comment = "x=y"}},
      {"unknown keys and lines without =", "colour=red\njunk\nname=n\n", PresetMeta{.name = "n"}},
      {"tags untrimmed, empties dropped", "tags=, a ,,b,\n", PresetMeta{.tags = {" a ", "b"}}},
      {"CR without LF stays", "name=a\r", PresetMeta{.name = "a\r"}},
  };
  for (const Case& c : cases) {
    std::optional<PresetFile> read = parse_preset_file(raw_file(c.text, "", 0));
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(read->meta, c.expected) << c.what;
  }
}

TEST(PresetFile, RefusesMalformedFiles) {
  // 12 header + 7 text + 8 state length + 3 state = 30 bytes; the cuts below count from this.
  const Bytes good = raw_file("name=a\n", "xyz", 3);
  Bytes bad_magic = good;
  bad_magic[0] = 'X';
  Bytes version_2 = good;
  version_2[4] = 2;
  struct Case {
    const char* what;
    Bytes bytes;
    bool parses;
  };
  // 26 bytes leave 7 of the 8 for the state length, which starts at 19. In the overflow case the
  // state starts at 20, and 20 + (2^64 - 1) wraps to 19, inside the 23-byte file, so a check by
  // plain addition would accept it.
  const std::vector<Case> cases = {
      {"good", good, true},
      {"trailing bytes ignored",
       [&] {
         Bytes b = good;
         b.push_back(7);
         return b;
       }(),
       true},
      {"11 bytes", Bytes(good.begin(), good.begin() + 11), false},
      {"magic", bad_magic, false},
      {"version", version_2, false},
      {"no room for the state length", Bytes(good.begin(), good.begin() + 26), false},
      {"invalid UTF-8 metadata", raw_file("name=\xC3(\n", "", 0), false},
      {"state past the end", raw_file("name=a\n", "xyz", 4), false},
      {"state length overflowing", raw_file("", "xyz", ~std::uint64_t(0)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_sections(c.bytes).has_value(), c.parses) << c.what;
    EXPECT_EQ(parse_preset_file(c.bytes).has_value(), c.parses) << c.what;
  }
}

TEST(PresetFile, SafeFilename) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // A run of forbidden characters becomes one dash, but a dash already there is kept beside it, so
  // "a-/b" gives "a--b". Spaces, dots and dashes are then cut from both ends, which leaves nothing
  // of "///".
  const std::vector<Case> cases = {
      {"  My: Preset/..  ", "My- Preset"},
      {"a-/b", "a--b"},
      {"///", ""},
      {"\xC4\x80\xC3\xA9", "\xC4\x80\xC3\xA9"},  // "Āé": U+0100 holds a 0x80 byte
      {"a\xC2\x85"
       "b",
       "a-b"},                     // U+0085 is a control character
      {"\xC2\xA0x\xC2\xA0", "x"},  // U+00A0 is white space
      {"a\x01\x02:b", "a-b"},
      {std::string("a\0b", 3), "a-b"},
      {"a\x7F"
       "b",
       "a-b"},
      {"-.x.-", "x"},
      {"q\"*<>?\\|z", "q-z"},
      {"\xE3\x80\x80name\xE2\x80\x83", "name"},  // ideographic space, em space
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // not UTF-8: U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(safe_filename(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace varne
