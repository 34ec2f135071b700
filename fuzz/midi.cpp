// MIDI bytes: every slice of the input goes through the standalone's decoder, and the stream of
// channel messages it gives (notes, pressure, controllers, program and pitch bend, data bytes as
// received) plays into the real instrument for a few blocks. The output stays finite, and once
// every note is off and the kit's tail has passed, no voice is left playing.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/standalone/midi_decode.h"
#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/plugin/varne_runtime.h"

namespace {

// A low rate keeps the tails short in frames; the engine takes any rate of at least 1.
constexpr double kRate = 4000.0;
constexpr std::size_t kBlock = 128;
constexpr std::size_t kMaxMessages = 512;

struct Rig {
  std::unique_ptr<dobrix::HotShellWrapper> runtime;
  std::vector<float> left = std::vector<float>(kBlock);
  std::vector<float> right = std::vector<float>(kBlock);
  std::vector<std::span<float>> outputs{left, right};
  varne::EventList input = varne::EventList::with_capacity(kMaxMessages + 1);
  varne::EventList output = varne::EventList::with_capacity(8192);

  Rig() {
    (void)dobrix::fuzz::scratch_dir();
    runtime = dobrix::HotShellWrapper::create();
    runtime->reset(varne::ResetContext{kRate, kBlock, varne::ProcessMode::Realtime});
  }

  void block() {
    varne::AudioBuffer buffer{{}, outputs, 0, 0, kBlock};
    output.clear();
    varne::ProcessContext context{.transport = {}, .output_events = output, .sample_rate = kRate,
                                  .mode = varne::ProcessMode::Realtime};
    runtime->process(buffer, input, context);
    input.clear();
    for (std::size_t i = 0; i < kBlock; ++i) {
      FUZZ_CHECK(std::isfinite(left[i]) && std::isfinite(right[i]));
    }
  }

  bool any_voice() {
    const auto& slots = runtime->logic().dsp().engine.slots;
    return std::any_of(slots.begin(), slots.end(), [](const auto& v) { return v.active; });
  }
};

// The length of the message a status byte starts: what decode_midi reads of it.
std::size_t message_length(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 2;
    default:
      return 3;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace midi = dobrix::varne_standalone::midi;
  const std::span<const std::uint8_t> bytes(data, size);

  // Every slice up to four bytes long, as a driver could hand it over.
  for (std::size_t i = 0; i < size; ++i) {
    for (std::size_t n = 0; n <= 4 && i + n <= size; ++n) {
      (void)midi::decode_midi(bytes.subspan(i, n));
      (void)midi::passes_filter(bytes.subspan(i, n), std::uint8_t(i & 0x0F));
    }
  }

  // One instrument for the run (making one takes far longer than playing a few blocks), reset
  // before every input: the voices stop, the kit and controllers of earlier inputs stay.
  static Rig rig;
  rig.runtime->reset(varne::ResetContext{kRate, kBlock, varne::ProcessMode::Realtime});
  rig.input.clear();
  // Note-ons per (channel, note), notes as received (up to 255): a note-off releases one voice,
  // so every note-on gets its own note-off at the end.
  static std::array<std::uint16_t, 16 * 256> held;
  held.fill(0);
  std::size_t messages = 0;
  std::size_t i = 0;
  while (i < size && messages < kMaxMessages) {
    const std::size_t n = std::min(message_length(bytes[i]), size - i);
    std::optional<varne::EventBody> body = midi::decode_midi(bytes.subspan(i, n));
    if (!body) {
      ++i;
      continue;
    }
    if (const auto* on = std::get_if<varne::NoteOn>(&*body)) ++held[on->channel * 256u + on->note];
    // Eight messages per block, in time order.
    rig.input.push(varne::Event{*body, std::uint32_t(messages % 8 * (kBlock / 8)), 0});
    if (++messages % 8 == 0) rig.block();
    i += n;
  }
  rig.block();

  for (std::size_t k = 0; k < held.size(); ++k) {
    for (std::uint16_t n = 0; n < held[k]; ++n) {
      rig.input.push(varne::Event{
          varne::NoteOff{0, std::uint8_t(k / 256), std::uint8_t(k % 256), 0}, 0, 0});
      if (rig.input.size() >= kMaxMessages) rig.block();
    }
  }
  rig.block();

  // The kit may have changed on the way; its tail, and one second more, lets everything ring out.
  const std::uint64_t tail = rig.runtime->logic().dsp().kit.tail_samples(float(kRate));
  const std::uint64_t limit = tail + std::uint64_t(kRate);
  for (std::uint64_t played = 0; rig.any_voice(); played += kBlock) {
    FUZZ_CHECK(played <= limit);
    rig.block();
  }
  return 0;
}
