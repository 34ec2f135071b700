/*
 * Checks how a sound's name becomes a file name: letters are lowercased, each inner run of other
 * bytes becomes one hyphen, and a name with nothing left becomes "sound".
 */
#include "instrument/core/file_slug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dobrix {
namespace {

TEST(FileSlug, KeepsLettersAndDigitsAndJoinsTheRestWithOneHyphen) {
  struct Case {
    std::string text;
    std::string slug;
  };
  // The literal is split after \x9C because the hex escape would otherwise swallow the following b
  // and e.
  const std::vector<Case> cases = {
      {"Kick 1", "kick-1"},
      {"  Snare!!", "snare"},
      {"A--B", "a-b"},
      {"\xC3\x9C"
       "ber Hat",
       "ber-hat"},
      {"___", "sound"},
      {"", "sound"},
      {"Hat_\xE2\x80\x94_Open 808", "hat-open-808"},
      {"\xFF"
       "x\xFE",
       "x"},
      {"ZZ top", "zz-top"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_slug(c.text), c.slug) << c.text;
}

TEST(FileSlug, SoundFileNames) {
  EXPECT_EQ(sound_file_name("Kick 1"), "kick-1-dbz.json");
  EXPECT_EQ(sound_file_name(""), "sound-dbz.json");
}

}  // namespace
}  // namespace dobrix
