#include "instrument/ui/files/shorten_middle.h"

#include <gtest/gtest.h>

#include <string>

namespace dobrix::files {
namespace {

TEST(ViewState, ShortenMiddleKeepsBothEndsAndCountsCharacters) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdefghij", 7, "ab...ij"},
      {"abcdefghij", 8, "ab...hij"},  // the odd character goes to the end
      {"abcdefghij", 4, "...j"},
      {"abcdefghij", 3, "..."},
      {"abcdefghij", 1, "."},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghij", 11, "abcdefghij"},
      {"abcdefghij", 0, "abcdefghij"},
      {"", 2, ""},
      {"äöüßéèêëîï", 7, "äö...îï"},  // two bytes each, cut at characters
      {"a\xff" "bcdefghi\xfe", 5, "a...\xfe"},  // a stray byte counts as one character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shorten_middle(c.text, c.max), c.expected) << c.text << " max " << c.max;
  }
}

}  // namespace
}  // namespace dobrix::files
