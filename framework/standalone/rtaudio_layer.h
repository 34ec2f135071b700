#pragma once

#include <string>

#include "framework/standalone/audio_layer.h"

namespace dobrix::varne_standalone {

// The device layer over RtAudio: JACK when a JACK server answers, else ALSA (PulseAudio is not
// used: RtAudio lists a device for it even when no server runs). Every query opens a fresh
// RtAudio object, so devices plugged in since the last look show up. An ALSA stream owns an
// RtAudio object of its own; a JACK stream owns a JACK client of its own, driven through libjack,
// so that a server going away is only reported and the client is closed by the stream's owner.
//
// RtAudio reports sample rates one by one and no buffer range, so each rate becomes a range
// [r, r] for every channel count up to the device's, and default configurations carry no buffer
// range. Streams are 32-bit float; RtAudio converts to what an ALSA device takes.
class RtAudioLayer : public AudioHost {
 public:
  // `client_name` names the streams to the system (the JACK client name).
  explicit RtAudioLayer(std::string client_name = "varne-standalone");

  DevicePtr default_output_device() override;
  DevicePtr default_input_device() override;
  Fallible<std::vector<DevicePtr>> devices() override;

 private:
  std::string client_name_;
};

}  // namespace dobrix::varne_standalone
