/*
 * Turns the output events of a block into packets for the host's MIDI output callback.
 * send_midi_output reads the events through the callback table, and PacketWriter gathers them in
 * the instance's packet_list, which it sends when the next packet does not fit and once more at
 * the end. The list and sysex_scratch belong to the instance, so two calls for the same instance
 * must not overlap.
 */
#include "framework/au/shim/au_midi_output.h"

#include <algorithm>
#include <cstring>

namespace varne::au_shim {

namespace {

constexpr std::uint32_t kMaxMessages = 256;

class PacketWriter {
 public:
  PacketWriter(AuShimInstance& s, const vau_time_stamp* time_stamp)
      : s_(s), list_(reinterpret_cast<vau_midi_packet_list*>(s.packet_list)), stamp_(time_stamp) {
    current_ = vau_midi_packet_list_init(list_);
  }

  // False when the packet does not fit even in an empty list.
  bool add(std::uint64_t time, std::uint32_t length, const std::uint8_t* bytes) {
    if (vau_midi_packet* next =
            vau_midi_packet_list_add(list_, kPacketListBytes, current_, time, length, bytes)) {
      current_ = next;
      return true;
    }
    flush();
    vau_midi_packet* next =
        vau_midi_packet_list_add(list_, kPacketListBytes, current_, time, length, bytes);
    if (!next) return false;
    current_ = next;
    return true;
  }

  void flush() {
    // An empty list makes no call to the host. The procedure is called without a test, so it has
    // to be set before any message is sent.
    if (list_->count != 0) {
      static const vau_time_stamp kNoTime{};
      const vau_midi_output_callback& output = s_.render_records.midi_output;
      output.proc(output.user, stamp_ ? stamp_ : &kNoTime, 0, list_);
    }
    current_ = vau_midi_packet_list_init(list_);
  }

 private:
  AuShimInstance& s_;
  vau_midi_packet_list* list_;
  const vau_time_stamp* stamp_;
  vau_midi_packet* current_ = nullptr;
};

}  // namespace

void send_midi_output(AuShimInstance& s, std::uint32_t frames, const vau_time_stamp* time_stamp) {
  const AuCallbacks* table = s.context ? s.process->callbacks() : nullptr;
  if (!table) return;
  const std::uint32_t messages =
      table->output_event_count && table->output_event_at
          ? std::min(table->output_event_count(s.context), kMaxMessages)
          : 0;
  const std::uint32_t sysex = table->output_sysex_count && table->output_sysex_at
                                  ? std::min(table->output_sysex_count(s.context), kMaxMessages)
                                  : 0;
  if (messages == 0 && sysex == 0) return;
  // With 512 frames an offset of 600 is held to 511; a block of 0 frames puts every message at 0.
  const std::uint32_t last = frames == 0 ? 0 : frames - 1;
  PacketWriter writer(s, time_stamp);
  bool failed = false;
  for (std::uint32_t i = 0; i < messages && !failed; ++i) {
    AuMidiEvent e{};
    table->output_event_at(s.context, i, &e);
    const std::uint8_t bytes[3] = {e.status, e.data1, e.data2};
    // Program change (C0 to CF) and channel pressure (D0 to DF) carry one data byte, so data2 is
    // left out of the packet.
    const std::uint32_t length = e.status >= 0xC0 && e.status <= 0xDF ? 2 : 3;
    failed = !writer.add(std::min(e.offset, last), length, bytes);
  }
  for (std::uint32_t i = 0; i < sysex && !failed; ++i) {
    std::uint32_t offset = 0;
    const std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    table->output_sysex_at(s.context, i, &offset, &bytes, &length);
    // The sum is made in size_t so that a length near the 32-bit limit does not wrap and pass the
    // check. A message skipped here does not stop the later ones, and null bytes with length 0
    // still go out as F0 F7.
    if ((!bytes && length != 0) || std::size_t(length) + 2 > kSysexScratchBytes) continue;
    s.sysex_scratch[0] = 0xF0;
    if (length != 0) std::memcpy(s.sysex_scratch + 1, bytes, length);
    s.sysex_scratch[length + 1] = 0xF7;
    failed = !writer.add(std::min(offset, last), length + 2, s.sysex_scratch);
  }
  writer.flush();
}

}  // namespace varne::au_shim
