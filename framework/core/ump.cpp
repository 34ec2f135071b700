/*
 * Converts between event structs and Universal MIDI Packet words. For channel-voice messages, the
 * encoder picks status and data by event kind and shares one helper for the first word, and the
 * decoder takes the same fields apart again, so a change to one layout must be made in both.
 * System-exclusive messages are cut by index: the packet count decides which indexes are valid and
 * which status each packet gets. Nothing here keeps state between calls.
 */
#include "framework/core/ump.h"

#include <algorithm>

namespace varne::ump {

namespace {

// Merges the lambdas into one overload set for std::visit. On an equal match a lambda for a named
// type beats the generic `const auto&` one, which thus catches only the remaining kinds.
template <class... F>
struct UmpVisitor : F... {
  using F::operator()...;
};
template <class... F>
UmpVisitor(F...) -> UmpVisitor<F...>;

// First word of a MIDI 2.0 channel-voice message: type 4, group, status and channel, then the
// message's own two bytes.
std::uint32_t voice_word(std::uint8_t group, std::uint8_t status, std::uint8_t channel,
                         std::uint8_t byte3, std::uint8_t byte4) {
  // Group and channel are cut to 4 bits and byte3 to 7, so an oversized value cannot reach a
  // neighbouring field. `status` is not masked and must fit 4 bits; byte4 keeps all 8. For
  // example, group 1, status 0x9, channel 2, note 60 and byte4 0 give 0x41923C00.
  return 0x40000000u | static_cast<std::uint32_t>(group & 0xF) << 24 |
         static_cast<std::uint32_t>(status) << 20 | static_cast<std::uint32_t>(channel & 0xF) << 16 |
         static_cast<std::uint32_t>(byte3 & 0x7F) << 8 | byte4;
}

std::optional<Words> packet(std::uint32_t first, std::uint32_t second) {
  return Words{first, second, 0, 0};
}

}  // namespace

std::optional<Words> encode_ump_channel_voice_2(const EventBody& body) {
  return std::visit(
      UmpVisitor{
          [](const NoteOff2& e) {
            return packet(voice_word(e.group, 0x8, e.channel, e.note, e.attribute_type),
                          static_cast<std::uint32_t>(e.velocity) << 16 | e.attribute_data);
          },
          [](const NoteOn2& e) {
            return packet(voice_word(e.group, 0x9, e.channel, e.note, e.attribute_type),
                          static_cast<std::uint32_t>(e.velocity) << 16 | e.attribute_data);
          },
          [](const PolyPressure2& e) {
            return packet(voice_word(e.group, 0xA, e.channel, e.note, 0), e.value);
          },
          [](const PerNoteController2& e) {
            return packet(voice_word(e.group, e.registered ? 0x0 : 0x1, e.channel, e.note, e.index),
                          e.value);
          },
          [](const PerNotePitchBend2& e) {
            return packet(voice_word(e.group, 0x6, e.channel, e.note, 0), e.value);
          },
          [](const PerNoteManagement2& e) {
            return packet(voice_word(e.group, 0xF, e.channel, e.note, e.flags), 0);
          },
          [](const ControlChange2& e) {
            return packet(voice_word(e.group, 0xB, e.channel, e.controller, 0), e.value);
          },
          [](const ChannelPressure2& e) {
            return packet(voice_word(e.group, 0xD, e.channel, 0, 0), e.value);
          },
          [](const PitchBend2& e) {
            return packet(voice_word(e.group, 0xE, e.channel, 0, 0), e.value);
          },
          [](const ProgramChange2& e) {
            std::uint32_t second = static_cast<std::uint32_t>(e.program & 0x7F) << 24;
            // The bank is written only together with its valid flag, bit 0 of the first word's
            // last byte; otherwise its bits stay zero. Program 5 with valid bank 1/2 gives a
            // second word of 0x05000102.
            if (e.bank_valid) {
              second |= static_cast<std::uint32_t>(e.bank_msb & 0x7F) << 8 | (e.bank_lsb & 0x7F);
            }
            return packet(voice_word(e.group, 0xC, e.channel, 0, e.bank_valid ? 1 : 0), second);
          },
          [](const RegisteredController2& e) {
            // The index is masked here because voice_word lets all 8 bits of its last byte
            // through.
            return packet(voice_word(e.group, 0x2, e.channel, e.bank, e.index & 0x7F), e.value);
          },
          [](const AssignableController2& e) {
            return packet(voice_word(e.group, 0x3, e.channel, e.bank, e.index & 0x7F), e.value);
          },
          [](const auto&) -> std::optional<Words> { return std::nullopt; },
      },
      body);
}

std::optional<EventBody> decode_ump_channel_voice_2(std::uint32_t word0, std::uint32_t word1) {
  if (word0 >> 28 != 4) return std::nullopt;
  const auto group = static_cast<std::uint8_t>(word0 >> 24 & 0xF);
  const auto channel = static_cast<std::uint8_t>(word0 >> 16 & 0xF);
  const auto byte3 = static_cast<std::uint8_t>(word0 >> 8 & 0x7F);
  // Kept at 8 bits, as attribute types, per-note controller indexes and management flags use the
  // full byte; the cases that need 7 bits mask it themselves.
  const auto byte4 = static_cast<std::uint8_t>(word0 & 0xFF);
  const auto high = static_cast<std::uint16_t>(word1 >> 16);
  const auto low = static_cast<std::uint16_t>(word1 & 0xFFFF);
  switch (word0 >> 20 & 0xF) {
    case 0x0:
      return PerNoteController2{group, channel, byte3, byte4, true, word1};
    case 0x1:
      return PerNoteController2{group, channel, byte3, byte4, false, word1};
    case 0x2:
      return RegisteredController2{group, channel, byte3, static_cast<std::uint8_t>(byte4 & 0x7F),
                                   word1};
    case 0x3:
      return AssignableController2{group, channel, byte3, static_cast<std::uint8_t>(byte4 & 0x7F),
                                   word1};
    case 0x6:
      return PerNotePitchBend2{group, channel, byte3, word1};
    case 0x8:
      return NoteOff2{group, channel, byte3, high, byte4, low};
    case 0x9:
      return NoteOn2{group, channel, byte3, high, byte4, low};
    case 0xA:
      return PolyPressure2{group, channel, byte3, word1};
    case 0xB:
      return ControlChange2{group, channel, byte3, word1};
    case 0xC: {
      // Without the flag both bank bytes are returned as 0, whatever the word holds, so stray bits
      // do not show up in the event.
      const bool bank_valid = (byte4 & 1) != 0;
      return ProgramChange2{group,
                            channel,
                            static_cast<std::uint8_t>(word1 >> 24 & 0x7F),
                            bank_valid,
                            static_cast<std::uint8_t>(bank_valid ? word1 >> 8 & 0x7F : 0),
                            static_cast<std::uint8_t>(bank_valid ? word1 & 0x7F : 0)};
    }
    case 0xD:
      return ChannelPressure2{group, channel, word1};
    case 0xE:
      return PitchBend2{group, channel, word1};
    case 0xF:
      return PerNoteManagement2{group, channel, byte3, byte4};
    default:
      return std::nullopt;  // relative controllers (0x4, 0x5) and 0x7
  }
}

// Rounds up to whole packets of six: 12 gives 17 / 6 = 2 and 13 gives 18 / 6 = 3. Length 0 would
// round to 0, hence its own case.
std::size_t sysex7_packet_count(std::size_t length) {
  return length == 0 ? 1 : (length + 5) / 6;
}

std::optional<Sysex7Packet> encode_sysex7_packet(std::uint8_t group,
                                                 std::span<const std::uint8_t> message,
                                                 std::size_t index) {
  const std::size_t packets = sysex7_packet_count(message.size());
  if (index >= packets) return std::nullopt;
  const std::size_t start = index * 6;
  // Cannot wrap below zero: with `index` under the packet count, `start` is at most the message
  // size. For 13 bytes, index 2 starts at 12 and takes 1 byte.
  const std::size_t count = std::min<std::size_t>(6, message.size() - start);
  std::uint32_t status = 0;
  // A lone packet keeps status 0; otherwise 1 starts, 2 continues and 3 ends the message, so 13
  // bytes get 1, 2, 3.
  if (packets > 1) status = index == 0 ? 1 : (index + 1 == packets ? 3 : 2);
  // 32-bit elements keep the shift by 24 unsigned, and the zero fill pads a short last packet.
  std::array<std::uint32_t, 6> b{};
  for (std::size_t i = 0; i < count; ++i) b[i] = message[start + i] & 0x7Fu;
  return Sysex7Packet{0x30000000u | static_cast<std::uint32_t>(group & 0xF) << 24 | status << 20 |
                          static_cast<std::uint32_t>(count) << 16 | b[0] << 8 | b[1],
                      b[2] << 24 | b[3] << 16 | b[4] << 8 | b[5]};
}

}  // namespace varne::ump
