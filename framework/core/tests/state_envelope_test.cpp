/*
 * Checks the binary state envelope from writing through parsing to restoring it into a plug-in
 * shell. The helpers build envelopes with serialize_state and then overwrite or cut single fields,
 * so the byte offsets used here must match the real layout. Parsing checks magic, version, lengths
 * and finally the id hash, and the first failure decides the error. The restore tests read a
 * shared call log to see which steps ran and in what order, so they clear it after creating a
 * shell and before restoring.
 */
#include "framework/core/state_envelope.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "framework/core/fnv1a.h"
#include "framework/core/preset_file.h"
#include "framework/core/restore_plugin.h"
#include "framework/core/static_shell.h"
#include "framework/core/tests/stub_logic.h"
#include "testing/bytes_of.h"

namespace varne {
namespace {

using Bytes = std::vector<std::uint8_t>;
using dobrix::testing::bytes_of;
using Shell = StaticShell<stub::StubLogic, stub::RecordingParams>;

// Must equal the hash the stub shell expects, or the restore tests would be refused as foreign
// state.
const std::uint64_t kHash = fnv1a64("test.stub");

// Overwrites four bytes in place, lowest byte first, and does not grow the vector, so at + 4 must
// not exceed its size. The value 2 becomes 02 00 00 00.
void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}
void put_u64(Bytes& bytes, std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// Ids and values pair up by index. Passing another hash makes an envelope that is well formed but
// foreign.
Bytes envelope(std::vector<std::uint32_t> ids, std::vector<double> values, Bytes custom = {},
               Bytes persist = {}, std::uint64_t hash = kHash) {
  return serialize_state(hash, ids, values, custom, persist);
}

// An unexpected success is recorded as a test failure and a default error is returned, so a caller
// looping over cases still reaches the rest.
EnvelopeError error_of(const Bytes& bytes) {
  ParsedState parsed = parse_state(bytes, kHash);
  if (auto* error = std::get_if<EnvelopeError>(&parsed)) return *error;
  ADD_FAILURE() << "parsed";
  return {};
}

TEST(StateEnvelope, HashOfTheInstrumentId) {
  // The hash is stored in each envelope and compared on load, so a changed result would make state
  // saved earlier look foreign.
  EXPECT_EQ(fnv1a64("ostl.dobrix"), 0x0E395C486E3CFB2Bull);
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
}

TEST(StateEnvelope, RoundTripsValuesAndBlobs) {
  const Bytes empty = envelope({}, {});
  // Fixed parts: magic 4, version 4, hash 8, entry count 4, custom length 8 and persist length 8,
  // together 36 bytes.
  EXPECT_EQ(empty.size(), 36u);
  EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 4), bytes_of("OAST"));
  EXPECT_EQ(deserialize_state(empty, kHash), DeserializedState{});

  const Bytes full = envelope({7, 3}, {0.25, -1e300}, bytes_of("kit"), bytes_of("persist"));
  // Each entry takes 12 bytes, a 4-byte id and an 8-byte double, so two entries add 24. The ids 7
  // and 3 come back in the order given, not sorted.
  EXPECT_EQ(full.size(), 36u + 24 + 3 + 7);
  DeserializedState expected{{{7, 0.25}, {3, -1e300}}, bytes_of("kit"), bytes_of("persist")};
  EXPECT_EQ(deserialize_state(full, kHash), expected);

  Bytes trailing = full;
  trailing.push_back(0xAB);
  EXPECT_EQ(deserialize_state(trailing, kHash), expected) << "bytes after the persist blob";
}

TEST(StateEnvelope, StructuralErrorsInTheirOrder) {
  const Bytes empty = envelope({}, {});
  // Only 15 bytes, less than the 20-byte header, so reporting the version shows that it is checked
  // before the length.
  Bytes v2 = bytes_of("OAST....garbage");
  put_u32(v2, 4, 2);
  Bytes wrong_magic = empty;
  wrong_magic[0] = 'X';
  Bytes count_1000 = envelope({1, 2, 3}, {1, 2, 3});
  put_u32(count_1000, 16, 1000);
  Bytes huge_custom = empty;
  // With no entries the custom length sits at offset 20 and its data at 28. Adding 2^64 - 1 to 28
  // wraps to 27, which would pass a plain end-of-buffer comparison.
  put_u64(huge_custom, 20, std::numeric_limits<std::uint64_t>::max());
  Bytes custom_past_end = envelope({}, {}, bytes_of("abc"));
  // The custom data starts at offset 28, so 30 bytes keep two of its three.
  custom_past_end.resize(30);
  Bytes huge_persist = empty;
  put_u64(huge_persist, 28, std::numeric_limits<std::uint64_t>::max());

  using E = EnvelopeError;
  struct Case {
    const char* what;
    Bytes bytes;
    E expected;
  };
  // The cuts at 19 and 27 are one byte short of the end of the entry count and of the custom
  // length. Seven bytes hold the magic but not the whole version, and that still counts as bad
  // magic.
  const std::vector<Case> cases = {
      {"7 bytes", Bytes(empty.begin(), empty.begin() + 7), E::bad_magic()},
      {"wrong magic", wrong_magic, E::bad_magic()},
      {"version 2 before any length check", v2, E::unsupported_version(2)},
      {"header cut", Bytes(empty.begin(), empty.begin() + 19), E::truncated()},
      {"no custom length", Bytes(empty.begin(), empty.begin() + 27), E::truncated()},
      {"1000 entries announced, 3 present", count_1000, E::truncated()},
      {"custom length 2^64 - 1", huge_custom, E::truncated()},
      {"custom past the end", custom_past_end, E::truncated()},
      {"persist length 2^64 - 1", huge_persist, E::truncated()},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.expected) << c.what;

  // At 28 the persist length is missing and at 35 it has seven of its eight bytes. Both read as an
  // empty persist blob, while a complete length that runs past the end is an error.
  for (std::size_t cut : {28u, 35u}) {
    EXPECT_EQ(deserialize_state(Bytes(empty.begin(), empty.begin() + cut), kHash),
              DeserializedState{})
        << "cut to " << cut << ": persist empty";
  }
}

TEST(StateEnvelope, ForeignHashIsCheckedLastAndCarriesTheState) {
  const Bytes foreign = envelope({5}, {0.5}, bytes_of("c"), {}, 1234);
  // The error carries the parsed state and the hash found, so a caller can still use them;
  // deserialize_state drops both and gives nullopt.
  EXPECT_EQ(error_of(foreign), EnvelopeError::id_mismatch({{{5, 0.5}}, bytes_of("c"), {}}, 1234));
  EXPECT_EQ(deserialize_state(foreign, kHash), std::nullopt);
  Bytes foreign_cut = foreign;
  // One entry spans offsets 20 to 31, so this cut falls inside it. Truncation is reported although
  // the hash is foreign too.
  foreign_cut.resize(30);
  EXPECT_EQ(error_of(foreign_cut), EnvelopeError::truncated());
}

TEST(StateEnvelope, DisplayTexts) {
  using E = EnvelopeError;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {E::bad_magic().display(), "too short or no magic"},
      {E::unsupported_version(3).display(), "unsupported version"},
      {E::truncated().display(), "truncated"},
      {E::id_mismatch({}, 1).display(), "id mismatch"},
      {RestoreError{RestoreError::InvalidEnvelope{}}.display(), "state envelope is invalid"},
      {RestoreError{RestoreError::LoadState{StateLoadError::malformed("x")}}.display(),
       "plugin load_state failed: malformed state: x"},
      {RestoreError{RestoreError::LoadState{StateLoadError::message("y")}}.display(),
       "plugin load_state failed: y"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(StateEnvelope, RestoreAppliesValuesPersistThenCustomState) {
  using stub::RecordingParams;
  const Bytes state = envelope({RecordingParams::kGain, RecordingParams::kGain}, {0.2, 0.7},
                               bytes_of("custom"), bytes_of("persist"));
  const Bytes preset = write_preset_file(PresetMeta{.name = "p"}, state);
  // A raw envelope and the same envelope inside a preset file must restore alike. Each gets a new
  // shell, so nothing left by the first can satisfy the second.
  for (const Bytes* input : {&state, &preset}) {
    auto shell = Shell::create();
    stub::call_log().clear();
    EXPECT_EQ(restore_plugin(*shell, *input), std::nullopt);
    EXPECT_EQ(stub::call_log(),
              (std::vector<std::string>{"params.restore_values", "params.snap_smoothers",
                                        "params.load_persist", "logic.load_state",
                                        "logic.state_changed", "logic.finish_restore"}));
    EXPECT_EQ(shell->params()->get_plain(RecordingParams::kGain), 0.7) << "the later entry wins";
    EXPECT_EQ(shell->params()->serialize_persist(), bytes_of("persist"));
    EXPECT_EQ(shell->logic().state, bytes_of("custom"));
  }
}

TEST(StateEnvelope, RestoreWithoutCustomBlobSkipsTheLogic) {
  auto shell = Shell::create();
  stub::call_log().clear();
  // An empty persist blob is still handed to the parameters, but an empty custom blob skips both
  // load_state and state_changed.
  EXPECT_EQ(restore_plugin(*shell, envelope({stub::RecordingParams::kCutoff}, {50.0})),
            std::nullopt);
  EXPECT_EQ(stub::call_log(),
            (std::vector<std::string>{"params.restore_values", "params.snap_smoothers",
                                      "params.load_persist", "logic.finish_restore"}));
  EXPECT_EQ(shell->params()->get_plain(stub::RecordingParams::kCutoff), 50.0);
}

TEST(StateEnvelope, RestoreRefusalsAndRejections) {
  using stub::RecordingParams;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Each foreign envelope carries gain 0.9 while a new shell has 0.5, so a value applied before
  // the refusal would show.
  const std::vector<Case> invalid = {
      {"another plug-in", envelope({RecordingParams::kGain}, {0.9}, bytes_of("c"), {}, 99)},
      {"cut short", Bytes(36, 0)},
      {"empty", {}},
      {"preset file of another plug-in",
       write_preset_file({}, envelope({RecordingParams::kGain}, {0.9}, {}, {}, 99))},
  };
  for (const Case& c : invalid) {
    auto shell = Shell::create();
    stub::call_log().clear();
    RestoreResult result = restore_plugin(*shell, c.bytes);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->display(), "state envelope is invalid") << c.what;
    EXPECT_TRUE(stub::call_log().empty()) << c.what << ": nothing changes";
    EXPECT_EQ(shell->params()->get_plain(RecordingParams::kGain), 0.5) << c.what;
  }

  auto shell = Shell::create();
  // The logic is reached only after the values and the persist blob are applied. Its failure is
  // reported without undoing them, and finish_restore still runs.
  shell->logic().load_error = StateLoadError::malformed("dobrix patch");
  stub::call_log().clear();
  RestoreResult result = restore_plugin(
      *shell, envelope({RecordingParams::kGain}, {0.9}, bytes_of("bad"), bytes_of("persist")));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->display(), "plugin load_state failed: malformed state: dobrix patch");
  EXPECT_EQ(shell->params()->get_plain(RecordingParams::kGain), 0.9) << "values stay applied";
  EXPECT_EQ(shell->params()->serialize_persist(), bytes_of("persist"));
  EXPECT_EQ(stub::call_log().back(), "logic.finish_restore") << "the persist blob is in";
}

}  // namespace
}  // namespace varne
