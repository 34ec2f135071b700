/*
 * Renders audio through a host-side unit and checks three things: the limits on block size, the
 * absence of heap traffic in steady rendering, and the arrival of loaded states. The tests drive a
 * HostUnit as a host would, sending events first and then pulling a block. An event or a loaded
 * state takes effect on the instrument with the next render, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "instrument/plugin/au/tests/au_host_unit.h"
#include "instrument/ui/param/param_key.h"
#include "testing/alloc_counter.h"

namespace dobrix::au_test {
namespace {

// The limits are tried in the order a host could meet them: no render before initialization, then
// blocks above, at and below the maximum. The later parts need the unit to be initialized for at
// least 512 frames.
TEST(AuRender, FrameLimitsAndLentBuffers) {
  void* library = open_library();
  ASSERT_NE(library, nullptr);
  HostUnit host(library);
  std::vector<float> left;
  std::vector<float> right;
  EXPECT_EQ(host.render_stereo(256, left, right), VAU_ERR_UNINITIALIZED) << "before Initialize";
  ASSERT_EQ(host.initialize(48000.0, 1024), VAU_OK);
  EXPECT_EQ(host.render_stereo(2048, left, right), VAU_ERR_TOO_MANY_FRAMES);
  // A maximum raised after Initialize does not reach past the buffers Initialize made.
  ASSERT_EQ(host.set_max_frames(4096), VAU_OK);
  EXPECT_EQ(host.render_stereo(4096, left, right), VAU_ERR_TOO_MANY_FRAMES);
  EXPECT_EQ(host.render_stereo(1024, left, right), VAU_OK);

  // One host buffer for two outputs: the first output is copied, nothing past the list is read.
  ASSERT_EQ(vau_unit_midi_event(host.get(), 0x90, 36, 127, 0), VAU_OK);
  // Filled with 1.0 as a marker: a count of zero afterwards means that all 512 samples were
  // overwritten.
  std::vector<float> only(512, 1.0f);
  float* const one[] = {only.data()};
  EXPECT_EQ(host.render(512, one), VAU_OK);
  EXPECT_EQ(std::count(only.begin(), only.end(), 1.0f), 0) << "the first output was copied in";
  // A null host pointer is lent the instance's own buffer.
  float* const lent[] = {nullptr, nullptr};
  EXPECT_EQ(host.render(512, lent), VAU_OK);
}

TEST(AuRender, SteadyRenderingAllocatesNothing) {
  void* library = open_library();
  ASSERT_NE(library, nullptr);
  HostUnit host(library);
  ASSERT_EQ(host.initialize(48000.0, 512), VAU_OK);
  // The output buffers are sized before counting starts, so the host side adds no allocations of
  // its own.
  std::vector<float> left(512);
  std::vector<float> right(512);
  float* const channels[] = {left.data(), right.data()};
  const std::uint32_t level = ParamKey::level(0).id();
  // Each block starts one note and releases the one started six blocks earlier, so notes overlap.
  // The level change moves through the block as well: n = 530 puts it at frame 18 (530 % 512) with
  // value 90 (80 + 530 % 40).
  auto block = [&](int n) {
    vau_unit_midi_event(host.get(), 0x90, 36 + n % 12, 100, 10);
    vau_unit_midi_event(host.get(), 0x80, 36 + (n + 6) % 12, 0, 300);
    vau_parameter_event change{};
    change.parameter = level;
    change.type = VAU_PARAM_EVENT_IMMEDIATE;
    change.values.immediate = {static_cast<std::uint32_t>(n % 512), float(80 + n % 40)};
    vau_unit_schedule_parameters(host.get(), &change, 1);
    return host.render(512, channels);
  };
  // Ten blocks run uncounted, so that allocations made only on first use are over before the
  // measurement.
  for (int n = 0; n < 10; ++n) ASSERT_EQ(block(n), VAU_OK);
  {
    // The counter sees the library's allocations too: saving a state makes some.
    testing::AllocCounter saving;
    EXPECT_FALSE(host.saved_state().empty());
    EXPECT_GT(saving.count(), 0u);
  }
  // Counts over 1000 blocks. Frees are checked too, since giving memory back on the audio thread
  // can block just as allocating can.
  testing::AllocCounter counter;
  for (int n = 10; n < 1010; ++n) ASSERT_EQ(block(n), VAU_OK);
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_EQ(counter.frees(), 0u);
}

// A new envelope that carries only a custom blob (a kit's JSON).
std::vector<std::uint8_t> custom_only(std::uint64_t hash, const std::string& kit) {
  // The lists of ids and values and the last argument stay empty, so nothing but the blob can
  // bring the kit across.
  const std::vector<std::uint8_t> blob(kit.begin(), kit.end());
  return varne::serialize_state(hash, {}, {}, blob, {});
}

TEST(AuRender, TheNewestHostStateReachesTheInstrument) {
  void* library = open_library();
  ASSERT_NE(library, nullptr);
  std::string kit_a;
  std::string kit_b;
  std::uint64_t hash = 0;
  {
    // The source instance lives only in this block; the second one can learn the kits only from
    // the states loaded into it.
    HostUnit source(library);
    ASSERT_EQ(source.initialize(), VAU_OK);
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_EQ(source.render_stereo(512, left, right), VAU_OK);
    const std::vector<std::uint8_t> before = source.saved_state();
    // The id hash is taken from a real saved state, so the envelopes built below carry the hash
    // the instrument itself writes.
    hash = envelope_hash(before);
    kit_a = persist_text(before);
    ASSERT_EQ(vau_unit_midi_event(source.get(), 0xC0, 3, 0, 0), VAU_OK);
    // The program change shows in the saved kit only after a block has been rendered.
    ASSERT_EQ(source.render_stereo(512, left, right), VAU_OK);
    kit_b = persist_text(source.saved_state());
  }
  ASSERT_FALSE(kit_a.empty());
  ASSERT_NE(kit_a, kit_b) << "program 3 is another kit";

  HostUnit host(library);
  ASSERT_EQ(host.initialize(), VAU_OK);
  ASSERT_EQ(host.load_state(custom_only(hash, kit_a)), VAU_OK);
  // Both states arrive before any render, so the first is already out of date when the instrument
  // takes one.
  ASSERT_EQ(host.load_state(custom_only(hash, kit_b)), VAU_OK);
  std::vector<float> left;
  std::vector<float> right;
  ASSERT_EQ(host.render_stereo(512, left, right), VAU_OK);
  EXPECT_EQ(persist_text(host.saved_state()), kit_b);
}

}  // namespace
}  // namespace dobrix::au_test
