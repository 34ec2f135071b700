#pragma once

// MIDI Polyphonic Expression: the zone layout (a lower zone mastered by channel 0 and an upper
// zone mastered by channel 15), the per-channel pressure and the note-to-channel map.

#include <array>
#include <cstdint>

namespace dobrix {

inline constexpr int kChannels = 16;
inline constexpr int kNotes = 128;
// The note-to-channel map's "no channel".
inline constexpr uint8_t kNoChannel = 255;

enum class MpeZone : uint8_t { Lower, Upper };

// The role of one channel. Built only through the makers, so that equal roles compare equal.
struct MpeRole {
  enum class Kind : uint8_t { Plain, Master, Member };

  Kind kind = Kind::Plain;
  MpeZone zone = MpeZone::Lower;  // of a master or member
  uint8_t master = 0;             // of a member: 0 (lower) or 15 (upper)

  static constexpr MpeRole plain() { return {}; }
  static constexpr MpeRole master_of(MpeZone z) { return {Kind::Master, z, 0}; }
  static constexpr MpeRole member_of(MpeZone z) {
    return {Kind::Member, z, z == MpeZone::Lower ? uint8_t(0) : uint8_t(15)};
  }

  constexpr bool is_plain() const { return kind == Kind::Plain; }
  constexpr bool is_master() const { return kind == Kind::Master; }
  constexpr bool is_member() const { return kind == Kind::Member; }
  // A master or member of `z`.
  constexpr bool in_zone(MpeZone z) const { return kind != Kind::Plain && zone == z; }

  bool operator==(const MpeRole&) const = default;
};

struct Mpe {
  std::array<MpeRole, kChannels> roles{};
  std::array<float, kChannels> pressure{};
  // A pressure arrived since the channel's role last changed or its strike train ended.
  std::array<bool, kChannels> pressure_set{};
  std::array<uint8_t, kChannels> rpn_msb = filled(127);
  std::array<uint8_t, kChannels> rpn_lsb = filled(127);
  std::array<bool, kChannels> rpn_msb_set{}, rpn_lsb_set{};
  uint8_t lower_count = 0, upper_count = 0;
  uint32_t lower_stamp = 0, upper_stamp = 0;  // 0 = never configured
  uint32_t counter = 0;                       // source of the stamps, skipping 0
  std::array<uint8_t, kNotes> note_channel = filled<kNotes>(kNoChannel);

  // One controller on channel `ch` with the 7-bit value `b`; returns the channels whose role
  // changed (their pressure is forgotten). Only the configuration message (registered parameter
  // 0/6 by data entry) on channel 0 or 15 changes roles.
  std::array<bool, kChannels> cc(uint8_t ch, uint8_t n, uint8_t b);

  // The MPE pressure of channel `c` as every reader takes it: its own, and for a member the
  // larger of that and its master's (a master value that is not a number is ignored).
  float pressure_of(uint8_t c) const;

  bool operator==(const Mpe&) const = default;

 private:
  template <std::size_t N = kChannels>
  static constexpr std::array<uint8_t, N> filled(uint8_t v) {
    std::array<uint8_t, N> a{};
    a.fill(v);
    return a;
  }

  // The roles the two zone configurations give, the later configured winning overlaps.
  std::array<MpeRole, kChannels> layout() const;
};

}  // namespace dobrix
