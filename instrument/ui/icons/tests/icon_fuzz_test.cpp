// Fixed-seed fuzzing of the icon reader: any text is read or refused with one of its messages,
// never out of bounds (the sanitizer tree checks that) and never by deep recursion.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dobrix_assets_embedded.h"
#include "instrument/ui/icons/parse.h"

namespace dobrix::icons {
namespace {

constexpr int kIconFuzzInputs = 100000;

// Every message starts with one of these.
constexpr std::array<std::string_view, 27> kMessagePrefixes = {
    "unclosed comment",
    "unclosed declaration",
    "empty tag",
    "truncated tag",
    "truncated attribute",
    "unclosed attribute",
    "extra </",
    "unsupported paint ",
    "bad color ",
    "bad transform ",
    "unclosed transform ",
    "unsupported transform ",
    "matrix needs 6 values",
    "translate needs a value",
    "scale needs a value",
    "rotate needs a value",
    "skewX needs a value",
    "skewY needs a value",
    "bad number in ",
    "expected a number in ",
    "icon missing viewBox",
    "bad viewBox ",
    "viewBox size must be positive",
    "path data does not start with a command",
    "unsupported path command ",
    "missing path number",
    "points attribute has an odd count"};

// Compares prefixes because many messages end with a piece of the rejected text, which varies with
// the input. A new message in the reader needs its own entry in the table, or the run fails once
// an input provokes it.
bool known_message(const std::string& message) {
  for (std::string_view p : kMessagePrefixes) {
    if (message.starts_with(p)) return true;
  }
  return false;
}

// Pieces of the grammar, so that mutations reach deep into it.
constexpr std::array<std::string_view, 24> kPieces = {"<g>",
                                                      "</g>",
                                                      "<svg viewBox=\"0 0 32 16\">",
                                                      "<!--",
                                                      "-->",
                                                      "<?",
                                                      "&amp;",
                                                      "&#x10FFFF;",
                                                      " transform=\"rotate(45 1 2) skewX(9)\"",
                                                      "<circle r=\"3\"/>",
                                                      " A 5 5 0 1 0 9 9",
                                                      " stroke=\"rgba(1,2,3,0.5)\"",
                                                      " style=\"stroke:#abc;stroke-width:2\"",
                                                      "1e38",
                                                      "-1e-38",
                                                      "<polygon points=\"1 2 3 4\"/>",
                                                      "<ellipse rx=\"2\" ry=\"1\"/>",
                                                      " Q 1 2 3 4 T 5 6",
                                                      " C1 2 3 4 5 6 S 7 8 9 10",
                                                      "Z",
                                                      "'",
                                                      "\"",
                                                      "=",
                                                      "/>"};

// Applies one to four random edits in a row, each to the result of the one before. All draws come
// from the caller's generator, so the whole sequence of inputs follows from its seed.
std::string mutate(std::string s, std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<int> count(1, 4);
  for (int n = count(rng); n > 0; --n) {
    // Drawn again for each edit because the length changes. An empty text needs the fixed 0, since
    // size() - 1 would wrap around; the cases that touch s[at] or erase test for empty themselves.
    const std::size_t at =
        s.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, s.size() - 1)(rng);
    switch (kind(rng)) {
      case 0:
        // Flips a single bit, which often turns one character into a near neighbour.
        if (!s.empty()) s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8)));
        break;
      case 1:
        // Keeps the low byte of the draw, so NUL and bytes outside ASCII occur too.
        if (!s.empty()) s[at] = static_cast<char>(rng());
        break;
      case 2:
        // Also valid on an empty text, where at is 0, so a text that was cut to nothing can grow
        // again.
        s.insert(at, kPieces[rng() % kPieces.size()]);
        break;
      case 3:
        // erase stops at the end of the text when fewer characters remain than were asked for.
        if (!s.empty()) s.erase(at, std::uniform_int_distribution<std::size_t>(1, 8)(rng));
        break;
      case 4:
        // Since at is below the length, this shortens any text that is not empty, as a file cut
        // off in the middle would be.
        s.resize(at);
        break;
      default: {
        // Repeats a slice, so that nesting and long lists grow.
        const std::size_t len = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
        // The slice is a copy, so the inserts below do not change what is repeated. With at most
        // 40 characters and 49 repeats, one edit adds no more than 1960 characters.
        const std::string slice = s.substr(at, len);
        for (int r = static_cast<int>(rng() % 50); r > 0; --r) s.insert(at, slice);
        break;
      }
    }
  }
  return s;
}

TEST(IconFuzz, RandomAndMutatedTextsAreReadOrRefused) {
  const std::vector<std::string_view> seeds = {
      assets::icons_osc_sin_svg, assets::icons_osc_sqr_svg,   assets::icons_osc_saw_svg,
      assets::icons_osc_tri_svg, assets::icons_osc_white_svg, assets::icons_osc_pink_svg,
      assets::icons_osc_wav_svg, assets::icons_osc_phy_svg,   assets::icons_osc_phx_svg,
      assets::icons_lfo_sin_svg, assets::icons_lfo_sqr_svg,   assets::icons_lfo_ramp_svg,
      assets::icons_lfo_saw_svg, assets::icons_lfo_tri_svg,   assets::icons_lfo_sh_svg,
      assets::icons_lfo_sg_svg};
  // Mostly markup punctuation, path commands and digits, so that random texts often form partial
  // tags; the last four bytes lie outside ASCII.
  const std::string alphabet =
      "<>/=\"' !?-#&;:()., MLHVCSQTAZmlhvcsqtaz0123456789e\xEF\xBB\xBF\xFF";
  // The fixed seed makes a failure repeatable, and the input number in the message identifies it.
  // The standard leaves the algorithm of uniform_int_distribution open, so another standard
  // library may produce other inputs from the same seed.
  std::mt19937 rng(30031);
  // Counts the accepted texts; the final check wants more than 10000 of the 100000.
  int read = 0;
  for (int i = 0; i < kIconFuzzInputs; ++i) {
    std::string text;
    // One input in five is random characters and the rest are mutated icons. As 5 and 16 share no
    // factor, each run of 80 inputs holds 16 random texts and uses each of the 16 seeds four
    // times.
    if (i % 5 == 0) {
      const std::size_t len = std::uniform_int_distribution<std::size_t>(0, 64)(rng);
      for (std::size_t k = 0; k < len; ++k) text += alphabet[rng() % alphabet.size()];
    } else {
      text = mutate(std::string(seeds[static_cast<std::size_t>(i) % seeds.size()]), rng);
    }
    const Fallible<Geom> g = parse(text);
    if (g.ok()) {
      ++read;
      // What the reader accepts must also be usable: a frame with a positive size, and strokes of
      // at least two points.
      ASSERT_TRUE(g.value().size.x > 0.0f && g.value().size.y > 0.0f) << "input " << i;
      for (const StrokePath& s : g.value().strokes) ASSERT_GE(s.points.size(), 2u) << "input " << i;
    } else {
      ASSERT_TRUE(known_message(g.error())) << "input " << i << ": " << g.error();
    }
  }
  // The mutations must leave enough texts intact to exercise the whole reader.
  EXPECT_GT(read, kIconFuzzInputs / 10);
}

}  // namespace
}  // namespace dobrix::icons
