/*
 * Turns a physical key's code into a MIDI note: a linear search through a table of 17 keys gives
 * the semitone, which is added to a base note moved by whole octaves.
 */
#include "framework/standalone/keyboard.h"

#include <array>
#include <utility>

namespace dobrix::varne_standalone::keyboard {
namespace {

// Semitones above the base note.
constexpr std::array<std::pair<std::string_view, int>, 17> kKeys{{
    {"KeyA", 0},
    {"KeyW", 1},
    {"KeyS", 2},
    {"KeyE", 3},
    {"KeyD", 4},
    {"KeyF", 5},
    {"KeyT", 6},
    {"KeyG", 7},
    {"KeyY", 8},
    {"KeyH", 9},
    {"KeyU", 10},
    {"KeyJ", 11},
    {"KeyK", 12},
    {"KeyO", 13},
    {"KeyL", 14},
    {"KeyP", 15},
    {"Semicolon", 16},
}};

constexpr int kBaseNote = 48;

}  // namespace

std::optional<std::uint8_t> code_to_midi_note(std::string_view code, std::int8_t octave) {
  for (const auto& [name, semitone] : kKeys) {
    if (name != code) continue;
    // KeyK (12) at octave 1 gives 48 + 12 + 12 = 72; the sum is an int, so the range check comes
    // before the narrowing.
    int note = kBaseNote + 12 * octave + semitone;
    if (note < 0 || note >= 128) return std::nullopt;
    return static_cast<std::uint8_t>(note);
  }
  return std::nullopt;
}

}  // namespace dobrix::varne_standalone::keyboard
