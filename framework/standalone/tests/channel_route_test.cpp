/*
 * Checks the forms of a channel route against each other: the user's text, which counts channels
 * from 1, the route value, which counts from 0, and the 32-bit word that carries a route between
 * threads. The parser accepts only routes the word can hold, so a route that parses must come back
 * unchanged from its word.
 */
#include "framework/standalone/channel_route.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dobrix::varne_standalone {
namespace {

TEST(ChannelRoute, Parse) {
  struct Case {
    std::string text;
    std::optional<ChannelRoute> expected;
  };
  // Two neighbouring channels in rising order become a stereo route; any other two, such as "4-3",
  // "2-2" or "1-8", become a pair. Case and outer spaces do not matter, and channel 0 is refused
  // because counting starts at 1.
  const std::vector<Case> cases = {
      {"  Direct ", ChannelRoute::direct()},
      {"ALL", ChannelRoute::direct()},
      {"3", ChannelRoute::mono(2)},
      {"3-4", ChannelRoute::stereo(2)},
      {"3 - 4", ChannelRoute::stereo(2)},
      {"\t1-2\n", ChannelRoute::stereo(0)},
      {"4-3", ChannelRoute::pair(3, 2)},
      {"2-2", ChannelRoute::pair(1, 1)},
      {"1-8", ChannelRoute::pair(0, 7)},
      {"+1-+2", ChannelRoute::stereo(0)},
      {"0", std::nullopt},
      {"1-0", std::nullopt},
      {"-3", std::nullopt},
      {"3-", std::nullopt},
      {"a", std::nullopt},
      {"", std::nullopt},
      {"1-2-3", std::nullopt},
      {"+", std::nullopt},
      {"1 2", std::nullopt},
      {"directx", std::nullopt},
      {"18446744073709551616", std::nullopt},
      // The word's limits: a pair keeps left below 32768 and right below 65536; stereo and
      // mono words must stay below bit 31.
      {"32768-1", ChannelRoute::pair(32767, 0)},
      {"32769-1", std::nullopt},
      {"1-65536", ChannelRoute::pair(0, 65535)},
      {"1-65537", std::nullopt},
      {"1073741823", ChannelRoute::mono(1073741822)},
      {"1073741824", std::nullopt},
      {"1073741824-1073741825", ChannelRoute::stereo(1073741823)},
      {"1073741825-1073741826", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = ChannelRoute::parse(c.text);
    EXPECT_EQ(got, c.expected) << "'" << c.text << "' gave "
                               << (got ? got->debug_text() : std::string("invalid"));
  }
}

TEST(ChannelRoute, WordRoundTrip) {
  struct Case {
    ChannelRoute route;
    std::uint32_t word;
  };
  // Direct is 0, stereo is 2 * base + 1 and mono is 2 * base + 2, so base 2 gives 5 and 6. A pair
  // sets bit 31 and stores left * 65536 + right below it.
  const std::vector<Case> cases = {
      {ChannelRoute::direct(), 0},
      {ChannelRoute::stereo(2), 5},
      {ChannelRoute::mono(2), 6},
      {ChannelRoute::stereo(0), 1},
      {ChannelRoute::mono(0), 2},
      {ChannelRoute::pair(0, 1), 0x8000'0001u},
      {ChannelRoute::pair(32767, 65535), 0xFFFF'FFFFu},
      {ChannelRoute::stereo(1073741823), 0x7FFF'FFFFu},
      {ChannelRoute::mono(1073741822), 0x7FFF'FFFEu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.route.word(), c.word) << c.route.debug_text();
    EXPECT_EQ(ChannelRoute::from_word(c.word), c.route) << c.word;
  }
  // Every text that parses survives the word.
  for (const char* text : {"32768-1", "1-65536", "1073741823", "1073741824-1073741825", "9-3"}) {
    // Starts from text at the edges of the ranges, where a parser more generous than the word
    // would lose bits.
    const auto route = ChannelRoute::parse(text);
    ASSERT_TRUE(route) << text;
    EXPECT_EQ(ChannelRoute::from_word(route->word()), *route) << text;
  }
}

TEST(ChannelRoute, DebugText) {
  EXPECT_EQ(ChannelRoute::direct().debug_text(), "Direct");
  EXPECT_EQ(ChannelRoute::stereo(2).debug_text(), "Stereo { base: 2 }");
  EXPECT_EQ(ChannelRoute::mono(0).debug_text(), "Mono { base: 0 }");
  EXPECT_EQ(ChannelRoute::pair(3, 2).debug_text(), "Pair { left: 3, right: 2 }");
}

}  // namespace
}  // namespace dobrix::varne_standalone
