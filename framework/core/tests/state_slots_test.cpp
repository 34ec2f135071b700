// The Audio Unit library's state helpers: envelope reading with its messages, the id hash, byte
// publishing into the snapshot slot, the transport hand-over, version words and step counts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/plugin_info.h"
#include "framework/core/preset_file.h"
#include "framework/core/preset_walk.h"
#include "framework/core/snapshot_slot.h"
#include "framework/core/state_envelope.h"
#include "framework/core/transport_slot.h"
#include "framework/core/version_word.h"
#include "framework/params/param_range.h"

namespace varne {
namespace {

TEST(AuStateSlots, VersionWordAndLeadingNumber) {
  struct VersionCase {
    std::string text;
    std::uint32_t word;
  };
  // The word is major << 16 | minor << 8 | patch. Too large parts are clamped, not wrapped: 300
  // becomes 0xFF and 70000 becomes 0xFFFF. Missing parts and parts without a leading digit count
  // as 0, and a fourth part is ignored.
  const std::vector<VersionCase> versions = {
      {"1.0.0", 65536},           {"2.5", 0x00020500},     {"1.300.7", 0x0001FF07},
      {"70000", 0xFFFF0000},      {"v1.2.3", 0x00000203},  {"1.2.3.4", 0x00010203},
  };
  for (const auto& c : versions) EXPECT_EQ(version_word(c.text), c.word) << c.text;

  struct LeadingCase {
    std::string text;
    std::uint32_t value;
  };
  // Reading stops at the first character that is not a digit, and a number too large for 32 bits
  // gives the largest value.
  const std::vector<LeadingCase> leading = {
      {"12abc", 12}, {"x12", 0}, {"99999999999", 4294967295u}};
  for (const auto& c : leading) EXPECT_EQ(leading_u32(c.text), c.value) << c.text;
}

TEST(AuStateSlots, StepCountByRangeKind) {
  struct Case {
    const char* name;
    ParamRange range;
    std::uint32_t steps;
  };
  // Steps are the gaps between values, so -5..5 has 10 and four enum entries have 3. Zero is the
  // answer for the continuous range, for reversed ends and for an empty enum, where 0 - 1 would
  // otherwise wrap. The full 64-bit span does not fit a signed difference or the result, so it is
  // capped.
  const std::vector<Case> cases = {
      {"integer -5..5", ParamRange::Integer{-5, 5}, 10},
      {"enum 4", ParamRange::Enumerated{4}, 3},
      {"reversed enum 4", ParamRange::Reversed(ParamRange::Enumerated{4}), 3},
      {"logarithmic", ParamRange::Logarithmic{20.0, 20000.0}, 0},
      {"integer reversed ends", ParamRange::Integer{5, -5}, 0},
      {"integer full span", ParamRange::Integer{INT64_MIN, INT64_MAX}, 4294967295u},
      {"enum 0", ParamRange::Enumerated{0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.range.step_count(), c.steps) << c.name;
}

// The complete envelope has 63 bytes: 20 of header, 24 for two entries, 8 + 3 for the custom blob
// and 8 for the empty persist length.
std::vector<std::uint8_t> slot_envelope(std::uint64_t hash) {
  const std::vector<std::uint32_t> ids = {1, 2};
  const std::vector<double> values = {0.5, 7.0};
  const std::vector<std::uint8_t> custom = {'k', 'i', 't'};
  return serialize_state(hash, ids, values, custom, {});
}

TEST(AuStateSlots, EnvelopeMessagesAndSilentRefusals) {
  const std::uint64_t hash = 0x1234;
  std::vector<std::uint8_t> version2 = slot_envelope(hash);
  // Offset 4 is the lowest byte of the version, so this alone turns version 1 into 2.
  version2[4] = 2;
  std::vector<std::uint8_t> truncated = slot_envelope(hash);
  // The two entries span offsets 20 to 43, so the cut falls inside the second-to-last field group
  // and the announced count can't be met.
  truncated.resize(30);
  const std::vector<std::uint8_t> no_magic = {'N', 'O', 'P', 'E', 1, 0, 0, 0};

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool parses;
    std::string message;
  };
  // Only data that starts with the magic but can't be read prints a message. Foreign state, bytes
  // without the magic and input too short to tell are refused silently, so a caller sees just the
  // missing value.
  const std::vector<Case> cases = {
      {"good", slot_envelope(hash), true, ""},
      {"version 2", version2, false,
       "varne: state blob carries envelope version 2; this build reads version 1 - load failed\n"},
      {"truncated", truncated, false,
       "varne: state blob is a corrupt varne envelope - load failed\n"},
      {"foreign", slot_envelope(hash + 1), false, ""},
      {"no magic", no_magic, false, ""},
      {"short", {'O', 'A'}, false, ""},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // The capture surrounds this single call, so text from one case can't count for another.
    auto state = state::parse_or_migrate(c.bytes, hash);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.name;
    EXPECT_EQ(state.has_value(), c.parses) << c.name;
  }
}

TEST(AuStateSlots, IdHashOfTheBundleId) {
  PluginInfo info;
  info.bundle_id = "ostl.dobrix";
  // The hash comes from the bundle id and equals fnv1a64 of the same text, so changing a plug-in's
  // bundle id makes its saved state foreign.
  EXPECT_EQ(state::shared_plugin_state_hash(info), 0x0E395C486E3CFB2Bull);
  info.bundle_id = "";
  EXPECT_EQ(state::shared_plugin_state_hash(info), 0xcbf29ce484222325ull);
}

TEST(AuStateSlots, PublishedBytesCountChangesWithThePendingMark) {
  const std::vector<std::uint8_t> a = {1, 2, 3};
  const std::vector<std::uint8_t> b = {1, 2};
  auto slot = SnapshotSlot::with_capacity(16);
  EXPECT_FALSE(slot->read_offthread());

  ASSERT_TRUE(slot->publish(std::span<const std::uint8_t>(a)));
  ASSERT_TRUE(slot->publish(std::span<const std::uint8_t>(a)));
  EXPECT_EQ(slot->changes(), 1u);
  EXPECT_EQ(slot->read_offthread(), a);

  // The mark makes the next publish count even when the bytes are the same: the count goes from 1
  // to 2. That publish also clears the mark, so the one after it is compared as usual and adds
  // nothing.
  slot->pending_change = true;
  ASSERT_TRUE(slot->publish(std::span<const std::uint8_t>(a)));
  EXPECT_EQ(slot->changes(), 2u);
  EXPECT_FALSE(slot->pending_change);
  ASSERT_TRUE(slot->publish(std::span<const std::uint8_t>(a)));
  EXPECT_EQ(slot->changes(), 2u);

  // A stored copy made earlier loses to bytes published after it.
  slot->store_arc(SnapshotSlot::Bytes{9});
  ASSERT_TRUE(slot->publish(std::span<const std::uint8_t>(b)));
  EXPECT_EQ(slot->read_offthread(), b);
}

TEST(AuStateSlots, TransportSlotReadsNoneUntilWritten) {
  TransportSlot slot;
  EXPECT_FALSE(slot.read());
  TransportInfo info;
  info.tempo = 133.5;
  // The position and loop fields get different numbers, one of them negative, so swapped fields or
  // a lost sign would fail the comparison.
  info.position_samples = -42;
  info.position_seconds = 1.25;
  info.position_beats = 8.5;
  info.bar_start_beats = 8.0;
  info.loop_start_beats = 4.0;
  info.loop_end_beats = 12.0;
  info.time_sig_numerator = 7;
  info.time_sig_denominator = 8;
  info.playing = true;
  info.looping = true;
  slot.write(info);
  EXPECT_EQ(slot.read(), info);
  // A default transport that was written is still a value, distinct from the empty result before
  // the first write.
  slot.write(TransportInfo{});
  EXPECT_EQ(slot.read(), TransportInfo{});
}

TEST(AuStateSlots, ScopeListingIsTheWalkOfOneRoot) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("au-scope-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const std::uint64_t hash = 0x77;
  auto put = [&](const fs::path& file, const char* name, std::uint64_t of) {
    fs::create_directories(file.parent_path());
    const auto bytes = write_preset_file(PresetMeta{.uuid = name, .name = name}, slot_envelope(of));
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the listing reads it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  // Files are created out of order so that creation order can't pass for sorting. The foreign one
  // is a valid preset whose envelope hash differs, and it must be left out.
  put(root / "b.varnepreset", "B", hash);
  put(root / "a.varnepreset", "A", hash);
  put(root / "Drums" / "c.varnepreset", "C", hash);
  put(root / "foreign.varnepreset", "F", hash + 1);

  std::vector<std::string> names;
  for (const PresetRef& ref : presets::enumerate_scope(root, PresetKind::Factory, "Ostrel",
                                                       "Dobrix", hash)) {
    names.push_back(ref.name);
    EXPECT_EQ(ref.kind, PresetKind::Factory);
  }
  // File-name byte order: "Drums" sorts before "a.varnepreset".
  EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B"}));
  // A directory that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(presets::enumerate_scope(root / "none", PresetKind::Factory, "Ostrel", "Dobrix",
                                       hash)
                  .empty());
  fs::remove_all(root);
}

}  // namespace
}  // namespace varne
