#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/standalone/audio_layer.h"
#include "framework/standalone/jack_lister.h"

namespace dobrix::varne_standalone {

// The device layer over RtAudio: JACK when a JACK server answers, else ALSA (PulseAudio is not
// used: RtAudio lists a device for it even when no server runs). JACK ports are listed through
// one long-lived lister client (JackLister), never through RtAudio's per-query probe clients; a
// JACK server that exists but does not answer fails the look rather than falling back to ALSA.
// Every ALSA query opens a fresh RtAudio object, so devices plugged in since the last look show
// up. An ALSA stream owns an
// RtAudio object of its own; a JACK stream owns a JACK client of its own, driven through libjack,
// so that a server going away is only reported and the client is closed by the stream's owner.
//
// RtAudio reports sample rates one by one and no buffer range, so each rate becomes a range
// [r, r] for every channel count up to the device's, and default configurations carry no buffer
// range. Streams are 32-bit float; RtAudio converts to what an ALSA device takes.
class RtAudioLayer : public AudioHost {
 public:
  // The program's JACK client name for its streams. It differs from the MIDI input's client
  // name: with one name the server numbers whichever client opens second (jack2 "-01", PipeWire
  // with its node id), so that the two swap names after a server restart.
  static constexpr const char* kClientName = "varne-standalone-audio";

  // `client_name` names the streams to the system (the JACK client name).
  // `lister` lists the JACK ports (none: the process's own).
  explicit RtAudioLayer(std::string client_name = kClientName,
                        std::shared_ptr<JackLister> lister = nullptr);

  DevicePtr default_output_device() override;
  DevicePtr default_input_device() override;
  Fallible<std::vector<DevicePtr>> devices() override;
  Fallible<std::vector<DevicePtr>> devices_to_list() override;
  std::optional<std::string> unreachable() const override;
  std::optional<std::string> backend() const override;

  // What the last look tried and chose, and why it failed, if it did.
  class BackendNote {
   public:
    void set(std::string backend, std::optional<std::string> problem);
    std::optional<std::string> backend() const;
    std::optional<std::string> problem() const;

   private:
    mutable std::mutex mutex_;
    std::optional<std::string> backend_;
    std::optional<std::string> problem_;
  };

 private:
  // Every device; a listing goes on to ALSA when a JACK server does not answer.
  Fallible<std::vector<DevicePtr>> look(bool listing);

  std::string client_name_;
  std::shared_ptr<JackLister> lister_;
  BackendNote note_;
};

}  // namespace dobrix::varne_standalone
