/*
 * Stresses the two structures that pass data between threads. Viz carries keys one way and learn
 * numbers the other through rings that must keep every accepted entry in order. GlideMail holds
 * glide orders that two posters overwrite while one taker empties them, so orders may be lost
 * there but never torn.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "instrument/core/glide.h"
#include "instrument/core/viz.h"

namespace dobrix {
namespace {

constexpr uint32_t kEntries = 1'000'000;

// A key entry carrying the low 19 bits of a sequence number in its note, velocity, channel and
// press fields.
struct Packed {
  uint8_t note, velocity, channel;
  bool press;
};
// For example, 20000 packs to note 32, velocity 28, channel 1 and no press. The pattern repeats
// only after 524288 entries, so a lost or swapped neighbour shows up.
Packed pack(uint32_t i) {
  return {uint8_t(i & 0x7F), uint8_t((i >> 7) & 0x7F), uint8_t((i >> 14) & 0x0F),
          ((i >> 18) & 1) != 0};
}

TEST(Viz, RingsCarryAMillionEntriesInOrderBetweenTwoThreads) {
  Viz viz;
  std::atomic<bool> keys_ok{true}, ccs_ok{true};

  // The editor pushes keys and pops learn numbers; the audio thread does the opposite.
  std::thread editor([&] {
    uint32_t sent = 0, got = 0;
    while (sent < kEntries || got < kEntries) {
      if (sent < kEntries) {
        const Packed p = pack(sent);
        // A refused push leaves the count alone, so the same entry is tried again on the next
        // pass.
        if (viz.push_key(p.note, p.press, p.velocity, p.channel)) ++sent;
      }
      if (got < kEntries) {
        if (auto n = viz.pop_cc()) {
          // Learn numbers cycle through 1 to 127, and the receiver works out the expected one from
          // its own count.
          if (*n != 1 + got % 127) ccs_ok = false;
          ++got;
        }
      }
      if (sent == kEntries && got < kEntries) std::this_thread::yield();
    }
  });
  std::thread audio([&] {
    uint32_t sent = 0, got = 0;
    while (sent < kEntries || got < kEntries) {
      if (sent < kEntries && viz.note_cc(uint8_t(1 + sent % 127))) ++sent;
      if (got < kEntries) {
        if (auto k = viz.pop_key()) {
          const Packed p = pack(got);
          if (k->note != p.note || k->velocity != p.velocity || k->channel != p.channel ||
              k->press != p.press)
            keys_ok = false;
          ++got;
        }
      }
      if (sent == kEntries && got < kEntries) std::this_thread::yield();
    }
  });
  editor.join();
  audio.join();
  EXPECT_TRUE(keys_ok);
  EXPECT_TRUE(ccs_ok);
  EXPECT_FALSE(viz.pop_key().has_value());
  EXPECT_FALSE(viz.pop_cc().has_value());
}

TEST(Glide, MailboxesUnderRacingPostsAndTakes) {
  GlideMail mail;
  constexpr int kPosts = 20000;
  std::atomic<bool> posting{true};
  std::atomic<bool> ok{true};

  // Posters write orders whose values all equal their beats; a take must never see a torn one.
  auto poster = [&](int base) {
    for (int i = 1; i <= kPosts; ++i) {
      // One poster writes 0 to 99 and the other 1000 to 1099, so a mix of their orders cannot look
      // whole.
      const int32_t v = base + i % 100;
      SoundGlideOrder s;
      s.values.fill(v);
      s.beats = double(v);
      mail.post_sound(std::size_t(i % kSounds), s);
      KitGlideOrder k;
      k.values.fill(v);
      k.beats = double(v);
      mail.post_global(k);
    }
  };
  std::thread a(poster, 0), b(poster, 1000);
  std::thread taker([&] {
    int taken = 0;
    auto check = [&](const auto& o) {
      for (int32_t v : o.values)
        if (double(v) != o.beats) ok = false;
      ++taken;
    };
    // The taker goes on until it has checked at least one order, even if both posters finish
    // before it first looks.
    while (posting || taken == 0) {
      if (auto o = mail.take_global()) check(*o);
      for (std::size_t s = 0; s < kSounds; ++s)
        if (auto o = mail.take_sound(s)) check(*o);
    }
  });
  a.join();
  b.join();
  posting = false;
  taker.join();
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace dobrix
