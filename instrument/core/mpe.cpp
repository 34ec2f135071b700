/*
 * Turns a stream of controller messages into channel roles. The two parameter-number controllers
 * are remembered per channel, and a later data entry that completes a zone configuration stores
 * the zone's size and stamp. The roles are then rebuilt from both zones by layout() and compared
 * with the stored ones, so that only channels whose role really changed lose their pressure.
 * pressure_of relies on those stored roles to find a member's master.
 */
#include "instrument/core/mpe.h"

#include <algorithm>

#include "instrument/core/dsp_util.h"

namespace dobrix {

namespace {

constexpr uint8_t kRpnMsb = 101;
constexpr uint8_t kRpnLsb = 100;
constexpr uint8_t kDataEntry = 6;
constexpr uint8_t kUpperMaster = 15;

}  // namespace

std::array<bool, kChannels> Mpe::cc(uint8_t ch, uint8_t n, uint8_t b) {
  std::array<bool, kChannels> changed{};
  if (ch >= kChannels) return changed;
  b &= 0x7F;
  if (n == kRpnMsb) {
    rpn_msb[ch] = b;
    rpn_msb_set[ch] = true;
    return changed;
  }
  if (n == kRpnLsb) {
    rpn_lsb[ch] = b;
    rpn_lsb_set[ch] = true;
    return changed;
  }
  // Both halves must have arrived on this same channel, in either order. They stay selected
  // afterwards, so a further data entry configures the zone again.
  const bool configuration =
      n == kDataEntry && rpn_msb_set[ch] && rpn_lsb_set[ch] && rpn_msb[ch] == 0 && rpn_lsb[ch] == 6;
  if (!configuration || (ch != 0 && ch != kUpperMaster)) return changed;

  // A zone has at most 15 members besides its master, so a value of 127 counts as 15; 0 switches
  // the zone off.
  const auto k = std::min<uint8_t>(b, 15);
  if (++counter == 0) counter = 1;
  if (ch == 0) {
    lower_count = k;
    lower_stamp = counter;
  } else {
    upper_count = k;
    upper_stamp = counter;
  }

  const std::array<MpeRole, kChannels> next = layout();
  for (int c = 0; c < kChannels; ++c) {
    if (next[c] == roles[c]) continue;
    changed[c] = true;
    pressure[c] = 0.0f;
    pressure_set[c] = false;
  }
  roles = next;
  return changed;
}

std::array<MpeRole, kChannels> Mpe::layout() const {
  std::array<MpeRole, kChannels> r{};
  struct Config {
    MpeZone zone;
    uint32_t stamp;
    uint8_t count;
  };
  Config first{MpeZone::Lower, lower_stamp, lower_count};
  Config second{MpeZone::Upper, upper_stamp, upper_count};
  // The older configuration is laid out first so that the newer one overwrites it where they
  // overlap.
  if (second.stamp < first.stamp) std::swap(first, second);

  for (const Config& z : {first, second}) {
    if (z.stamp == 0 || z.count == 0) continue;
    const MpeZone other = z.zone == MpeZone::Lower ? MpeZone::Upper : MpeZone::Lower;
    const int master = z.zone == MpeZone::Lower ? 0 : kUpperMaster;
    // Members count away from the master: a count of 3 gives channels 1, 2, 3 in the lower zone
    // and 14, 13, 12 in the upper.
    for (int i = 1; i <= z.count; ++i)
      r[z.zone == MpeZone::Lower ? i : kUpperMaster - i] = MpeRole::member_of(z.zone);
    // A master taken as a member by the other zone stays that member.
    if (!(r[master].is_member() && r[master].zone == other)) r[master] = MpeRole::master_of(z.zone);
  }

  // A master whose members were all taken goes back to plain. With a lower count of 2 followed by
  // an upper count of 14, the upper zone takes channels 1 to 14 and channel 0 ends up plain.
  for (MpeZone z : {MpeZone::Lower, MpeZone::Upper}) {
    const bool has_members =
        std::any_of(r.begin(), r.end(), [z](MpeRole x) { return x.is_member() && x.zone == z; });
    if (has_members) continue;
    for (MpeRole& x : r)
      if (x.is_master() && x.zone == z) x = MpeRole::plain();
  }
  return r;
}

float Mpe::pressure_of(uint8_t c) const {
  const float own = pressure[c];
  const MpeRole role = roles[c];
  return role.is_member() ? maxf(own, pressure[role.master]) : own;
}

}  // namespace dobrix
