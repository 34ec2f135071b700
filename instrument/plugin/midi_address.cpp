/*
 * Inspects an event's variant body to tell process_block which channel to compare with the kit's
 * and whether the address fields are in range. The event's type selects the checks at compile
 * time.
 */
#include "instrument/plugin/midi_address.h"

#include <type_traits>
#include <variant>

namespace dobrix {

namespace {

// These concepts let one generic visitor handle event types that lack some of the fields.
template <class T>
concept HasChannel = requires(const T& t) {
  t.channel;
};
template <class T>
concept HasNote = requires(const T& t) {
  t.note;
};
template <class T>
concept HasController = requires(const T& t) {
  t.controller;
};

// An explicit list rather than HasChannel: a type with a channel that is not named here yields
// nullopt, and process_block then lets it through whatever the kit's channel.
template <class T>
constexpr bool kFiltered =
    std::is_same_v<T, varne::NoteOn> || std::is_same_v<T, varne::NoteOff> ||
    std::is_same_v<T, varne::PolyPressure> || std::is_same_v<T, varne::ChannelPressure> ||
    std::is_same_v<T, varne::ControlChange> || std::is_same_v<T, varne::PitchBend> ||
    std::is_same_v<T, varne::ProgramChange> || std::is_same_v<T, varne::PolyPressure2> ||
    std::is_same_v<T, varne::ControlChange2> || std::is_same_v<T, varne::ChannelPressure2> ||
    std::is_same_v<T, varne::ProgramChange2>;

}  // namespace

std::optional<uint8_t> filtered_channel(const varne::EventBody& body) {
  return std::visit(
      []<class T>(const T& e) -> std::optional<uint8_t> {
        if constexpr (kFiltered<T>) {
          return e.channel;
        } else {
          return std::nullopt;
        }
      },
      body);
}

bool within_midi_range(const varne::EventBody& body) {
  return std::visit(
      []<class T>(const T& e) {
        // An event with none of the checked fields stays true and goes on to dispatch.
        bool ok = true;
        if constexpr (HasChannel<T>) ok = ok && e.channel <= 15;
        if constexpr (HasNote<T>) {
          // A per-note change's -1 means every note; only MIDI notes are checked.
          if constexpr (std::is_unsigned_v<decltype(e.note)>) ok = ok && e.note <= 127;
        }
        if constexpr (HasController<T>) ok = ok && e.controller <= 127;
        return ok;
      },
      body);
}

}  // namespace dobrix
