#pragma once

// The instrument's Audio Unit component opened through its factory, as a host opens it, for the
// targets that hand the component a host's bytes. The component's registration and shim are
// linked into the target, so the shim's load-time constructor has registered the instrument
// before the first input.

#include <cstdint>
#include <vector>

#include "framework/au/au_abi.h"
#include "framework/au/platform/vau_platform.h"

namespace dobrix::fuzz {

class AuHost {
 public:
  // Opens an instance (in the scratch home) and initializes it for stereo at this rate and
  // maximum of frames.
  AuHost(double rate, std::uint32_t max_frames);
  AuHost(const AuHost&) = delete;
  AuHost& operator=(const AuHost&) = delete;
  ~AuHost();

  vau_unit unit() const { return unit_; }
  // The framework context behind the instance (the component's private property 64000).
  void* context() const;

  // The instance back in the set-up a host gives it: stereo canonical format, the rate and
  // maximum of frames above, no host callbacks, render callbacks, connections or MIDI output,
  // realtime rendering, initialized and reset.
  void set_up();

  // Renders `frames` through Render into the host's two buffers; on success every sample is
  // finite. The answer of Render.
  vau_status render(std::uint32_t frames);

  // The same block through the callback table's render slot, with the host's MIDI 1.0 records and
  // Universal MIDI Packets, as a caller outside the component hands them; every sample is finite.
  void render_slot(std::uint32_t frames, const std::vector<AuMidiEvent>& midi,
                   const std::vector<AuUmpEntry>& packets);

  double rate() const { return rate_; }
  std::uint32_t max_frames() const { return max_frames_; }

 private:
  double rate_;
  std::uint32_t max_frames_;
  vau_unit unit_ = nullptr;
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace dobrix::fuzz
