#pragma once

// The editor's one road out of its own state: host parameters and edit gestures, the host's
// transport, the editor window's size, the standalone's audio and MIDI choices and its settings
// file, and the macro-glide mailbox. The editor frame and its screens take a HostSurface& and
// never reach the plug-in, the framework or the standalone host themselves. Every operation is
// called on the editor thread, inside a frame.
//
// What callers promise, and implementations may rely on:
// - automates() picks the editor's mode. When true the host's parameters are the truth: each
//   frame begins by pulling every key with plain() into the working kit and ends by pushing with
//   set_plain() every key whose working value moved, since that pull, by more than its kind's
//   tolerance; the mixer reads level() and pan(). When false the editor keeps to its own kit.
// - A dragged value field calls begin() once as the drag starts and end() once as it stops; the
//   values in between travel with the end-of-frame push. A value typed into a field bound to a
//   host parameter goes out as begin(), set_plain(), end() within one frame.
// - set_editor_size() is sent only when the chosen scale percentage differs from the last one
//   sent, with 1577 × percentage / 100 by 1039 × percentage / 100, each rounded half away from
//   zero and held to the unsigned 32-bit range.
// - Every remember_ operation follows its matching set_ operation, so the settings file records
//   what the user chose on the settings page.
// - set_midi_channel() gets the kit's channel value when the user picks a channel, whenever a
//   whole kit (not just its sounds) is installed from a file or the kit menu, and after every
//   undo or redo step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix {

class HostSurface {
 public:
  virtual ~HostSurface() = default;

  // Host parameters, in plain values (the kit's own units, not normalised).
  virtual double plain(ParamKey key) = 0;
  virtual void set_plain(ParamKey key, double value) = 0;
  // An edit gesture (a drag, a typed entry) on the key's parameter starts and ends.
  virtual void begin(ParamKey key) = 0;
  virtual void end(ParamKey key) = 0;

  // Shorthands over plain() and set_plain() for the mixer and the filter view.
  virtual int32_t level(uint8_t sound);
  virtual void set_level(uint8_t sound, int32_t level);
  virtual int32_t pan(uint8_t sound);
  virtual void set_pan(uint8_t sound, int32_t pan);
  virtual float cutoff(uint8_t sound, uint8_t filter);
  virtual void set_cutoff(uint8_t sound, uint8_t filter, float hz);
  virtual bool automates();

  // Host transport: 0 and false when the host reports none.
  virtual float host_bpm() = 0;
  virtual bool host_playing() = 0;

  // Asks the host to resize the editor's window, in points.
  virtual void set_editor_size(uint32_t width, uint32_t height) = 0;

  // MIDI input of the standalone; a device of none means no device.
  virtual bool midi_input_available() = 0;
  virtual std::vector<std::string> midi_devices() = 0;
  virtual std::optional<std::string> midi_device() = 0;
  virtual void set_midi_device(const std::optional<std::string>& name) = 0;
  // The kit's channel value: 0 all channels, 1 to 16 that channel.
  virtual void set_midi_channel(uint8_t channel) = 0;

  // Audio output of the standalone. A device of none is the system default; a buffer size of
  // none is the device's default buffer. Channels count from 0.
  virtual bool audio_output_available() = 0;
  virtual std::vector<std::string> audio_devices() = 0;
  virtual std::optional<std::string> audio_device() = 0;
  virtual void set_audio_device(const std::optional<std::string>& name) = 0;
  virtual uint32_t audio_sample_rate() = 0;
  virtual void set_audio_sample_rate(uint32_t rate) = 0;
  virtual std::vector<uint32_t> audio_sample_rates() = 0;
  virtual std::optional<uint32_t> audio_buffer_size() = 0;
  virtual void set_audio_buffer_size(std::optional<uint32_t> frames) = 0;
  // The device default is listed as none.
  virtual std::vector<std::optional<uint32_t>> audio_buffer_sizes() = 0;
  virtual std::size_t audio_device_channels() = 0;
  virtual std::size_t audio_left_channel() = 0;
  virtual void set_audio_left_channel(std::size_t channel) = 0;
  virtual std::size_t audio_right_channel() = 0;
  virtual void set_audio_right_channel(std::size_t channel) = 0;

  // Records a choice in the standalone settings file.
  virtual void remember_audio_device(const std::optional<std::string>& name) = 0;
  virtual void remember_sample_rate(uint32_t rate) = 0;
  virtual void remember_buffer(std::optional<uint32_t> frames) = 0;
  virtual void remember_audio_route(std::size_t left, std::size_t right) = 0;
  virtual void remember_midi_device(const std::optional<std::string>& name) = 0;

  // Posts a glide of the kit's macros, or of one sound's, towards the targets over `length`
  // quarter notes of the engine's beat clock; 0 or less applies them at once.
  virtual void glide_global(const std::array<int32_t, kKitMacros>& targets, double length) = 0;
  virtual void glide_sound(uint8_t sound, const std::array<int32_t, kSoundMacros>& targets,
                           double length) = 0;
};

}  // namespace dobrix
