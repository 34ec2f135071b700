#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "framework/au/test_host/component.h"
#include "framework/utils/fallible.h"

namespace varne::au_host {

// The host's clock, handed to the component through its host callbacks: 120 beats per minute in
// 4/4, playing, not recording, never cycling. The position moves on by every rendered block.
struct HostTransport {
  static constexpr double kTempo = 120.0;

  double sample_rate = 48000.0;
  double position = 0.0;  // samples

  double beats() const { return position / sample_rate * kTempo / 60.0; }
  vau_host_callbacks callbacks();
};

// One open instance of a loaded component, closed with the object. The main queue is drained
// after every call that can post to it, as a host's run loop would.
class HostUnit {
 public:
  static Fallible<HostUnit> open(const LoadedComponent& component);

  HostUnit(HostUnit&& other) noexcept;
  HostUnit& operator=(HostUnit&&) = delete;
  ~HostUnit();

  vau_unit unit() const { return unit_; }

  // Sample rate, largest block and the host transport, then Initialize.
  vau_status initialize(double sample_rate, std::uint32_t max_frames);

  // Renders one block into the two channel buffers (resized to `frames`).
  vau_status render(std::uint32_t frames, std::vector<float>& left, std::vector<float>& right);

  // The instance's class-info dictionary (+1), or why there is none.
  Fallible<vcf_ref> class_info() const;

 private:
  explicit HostUnit(vau_unit unit);

  vau_unit unit_ = nullptr;
  // Boxed: the component keeps the address given through the host callbacks.
  std::unique_ptr<HostTransport> transport_ = std::make_unique<HostTransport>();
};

}  // namespace varne::au_host
