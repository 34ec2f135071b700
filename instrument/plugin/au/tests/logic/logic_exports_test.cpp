/*
 * Calls the exported logic functions directly, with no host in between. One test compares the
 * canary record with a byte image built by hand. The other takes a single state pointer from
 * creation through reset, processing, snapshot and load to the final drop. That pointer is the
 * Dobrix object itself, so the test can check its fields right after a call. Reset has to come
 * before processing, and the drop comes last because the earlier calls use the state.
 */
#include "instrument/plugin/au/logic_exports.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "framework/core/fnv1a.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/plugin/tests/temp_home.h"

namespace dobrix {
namespace {

class AuLogicExports : public TempHomeTest {};

TEST_F(AuLogicExports, TheCanaryIsTheTableByteForByte) {
  VarneAbiCanary canary;
  std::memset(&canary, 0xAB, sizeof canary);  // padding must come back 0
  varne_abi_canary_v2(&canary);
  std::array<std::uint8_t, 144> expected{};
  // Writes a value low byte first, whatever the byte order of the machine. For example put(120,
  // 256, 2) leaves 0 at byte 120 and 1 at byte 121, the two bytes checked separately at the end.
  auto put = [&expected](std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) expected[at + i] = std::uint8_t(value >> (8 * i));
  };
  put(0, 8, 4);
  const std::uint64_t sizes[] = {56, 80, 8, 72, 64, 64, 44, 208, 168, 16, 24, 16, 8, 4};
  // Fourteen eight-byte entries cover bytes 8 to 119, so the next field starts at 120. Bytes 4 to
  // 7 are not written here and must therefore read back as zero padding.
  for (std::size_t i = 0; i < 14; ++i) put(8 + 8 * i, sizes[i], 8);
  put(120, 256, 2);
  put(122, 2, 1);
  // The hash covers the version string of the compiler building this test, so it matches only if
  // the exported code was built with the same string. Bytes 123 to 127 before it are padding.
  put(128, varne::fnv1a64(__VERSION__), 8);
  put(136, 32, 1);
  std::array<std::uint8_t, 144> got{};
  std::memcpy(got.data(), &canary, sizeof canary);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got[120], 0);
  EXPECT_EQ(got[121], 1);
}

TEST_F(AuLogicExports, DriveTheLogicOneOperationAtATime) {
  std::shared_ptr<DobrixParams> params = DobrixParams::create();
  varne::InitContext init;
  void* state = varne_init_state(&params, &init);
  ASSERT_NE(state, nullptr);
  auto& logic = *static_cast<Dobrix*>(state);

  VarneResetSetup setup{};
  setup.sample_rate = 48000.0;
  // Mode 2 is what the offline check after the reset depends on.
  setup.mode = 2;
  varne_reset(state, nullptr, &setup);
  EXPECT_TRUE(logic.dsp().offline);
  EXPECT_EQ(logic.dsp().engine.sample_rate, 48000.0f);

  std::uint64_t before = 0;
  ASSERT_TRUE(varne_snapshot_version(state, &before));

  // A program change in one block, with the caller's rounding mode set: the control word comes
  // back as it was.
  std::vector<float> left(256, 0.0f);
  std::vector<float> right(256, 0.0f);
  std::vector<std::span<float>> outs{left, right};
  varne::AudioBuffer buffer{.inputs = {}, .outputs = outs, .offset = 0, .num_samples = 256};
  varne::EventList events;
  events.push(varne::Event{varne::ProgramChange{0, 0, 3}, 0, 0});
  varne::EventList output;
  varne::ProcessContext context{.transport = {},
                                .output_events = output,
                                .sample_rate = 48000.0,
                                .num_samples = 256,
                                .mode = varne::ProcessMode::Offline};
  // Only the two rounding bits differ from the current word. The usual setting has both clear, so
  // a callee that put back defaults instead of the caller's word would be noticed.
  const unsigned caller_csr = (_mm_getcsr() & ~0x6000u) | 0x6000u;  // round toward zero
  const unsigned saved_csr = _mm_getcsr();
  _mm_setcsr(caller_csr);
  std::uint32_t answer = varne_process(state, params.get(), &buffer, &events, &context);
  const unsigned after_csr = _mm_getcsr();
  // Restored before the expectations, so that the rest of the test does not run with truncating
  // arithmetic.
  _mm_setcsr(saved_csr);
  EXPECT_EQ(answer, 0u);
  EXPECT_EQ(after_csr, caller_csr);

  std::uint64_t after = 0;
  ASSERT_TRUE(varne_snapshot_version(state, &after));
  EXPECT_GT(after, before) << "the program change loaded a kit";
  EXPECT_EQ(varne_tail(state), logic.dsp().kit.tail_samples(48000.0f));

  std::vector<std::uint8_t> snapshot;
  EXPECT_TRUE(varne_snapshot_into(state, &snapshot));
  EXPECT_FALSE(snapshot.empty());

  const std::uint8_t junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'k', 'i', 't'};
  VarneLoadResult loaded;
  varne_load_state(&loaded, state, junk, sizeof junk);
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.error, "malformed state: dobrix patch");

  // Filled beforehand so that the empty result proves the call clears the vector and does not
  // merely leave it untouched.
  std::vector<std::uint8_t> saved{1, 2, 3};
  varne_save_state(&saved);
  EXPECT_TRUE(saved.empty());

  EXPECT_EQ(varne_latency(), 0u);
  EXPECT_TRUE(varne_preserve_dsp_state());
  varne_state_changed(state, params.get());

  std::unique_ptr<varne::Editor> editor;
  long before_refs = params.use_count();
  varne_build_editor(&params, &editor);
  ASSERT_TRUE(editor);
  EXPECT_GT(params.use_count(), before_refs) << "the editor holds its own reference";
  editor.reset();
  // The reference `logic` points into this object, so neither it nor `state` may be used after
  // this call.
  varne_drop_state(state);
}

}  // namespace
}  // namespace dobrix
