#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "instrument/core/patch.h"
#include "instrument/core/sample.h"
#include "instrument/ui/files/wav_source.h"

namespace dobrix {

// The one result a background file operation posts for the editor. Slots are pads 0-5, oscs
// oscillators 0-3. Samples travel as new shared samples, ready to be put into an oscillator.
// The `id` of a WAV answer is the request number the editor passed, returned unchanged, so the
// editor can drop answers to requests it has since superseded.
struct FileOutcome {
  struct Sound {
    dobrix::Sound sound;  // its samples already read from disk
    std::size_t slot = 0;
  };
  struct Kit {
    Patch patch;  // its samples already read from disk
  };
  struct WavLoaded {
    std::shared_ptr<const Sample> sample;
    std::size_t slot = 0;
    std::size_t osc = 0;
  };
  struct WavFailed {
    std::size_t slot = 0;
    std::size_t osc = 0;
  };
  // Too long to load unasked: everything needed to load it once the user agrees.
  struct LongWav {
    std::string name;
    WavSource source;
    std::size_t slot = 0;
    std::size_t osc = 0;
    float seconds = 0.0f;
  };
  struct WavConfirmed {
    std::shared_ptr<const Sample> sample;
    std::size_t slot = 0;
    std::size_t osc = 0;
    std::uint64_t id = 0;
  };
  // The sample now named after the file it was written to, and pointing to it.
  struct WavStored {
    std::shared_ptr<const Sample> sample;
    std::size_t slot = 0;
    std::size_t osc = 0;
    std::uint64_t id = 0;
  };
  struct StoreFailed {
    std::uint64_t id = 0;
  };
  struct PresetFolder {
    std::filesystem::path path;
  };
  struct KitFolder {
    std::filesystem::path path;
  };
  // Nothing for the working kit. A kit or sound save that wrote its file names it, so that the
  // listing of the folder it went to takes it up.
  struct Nothing {
    enum class Saved : std::uint8_t { None, Kit, Sound };
    Saved saved = Saved::None;
    std::filesystem::path file;
    // The file is in place but its folder could not be flushed after: why.
    std::optional<std::string> unflushed;
  };
  // A kit or sound save that wrote nothing lasting: the chosen file's name and why.
  struct SaveFailed {
    std::string file;
    std::string reason;
  };

  std::variant<Sound, Kit, WavLoaded, WavFailed, LongWav, WavConfirmed, WavStored, StoreFailed,
               PresetFolder, KitFolder, Nothing, SaveFailed>
      what;
};

}  // namespace dobrix
