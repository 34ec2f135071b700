#pragma once

// Opens instances of the fake component through the stand-in host calls, as a host would.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "framework/au/shim/tests/au_fake_component.h"

namespace varne::au_shim::testing {

// The process the test factory opens instances of.
ShimProcess*& current_process();
vau_plugin_interface* test_factory(const vau_component_description* description);

// Two host channels of `frames` samples, in a buffer list the host owns.
struct HostBuffers {
  explicit HostBuffers(std::uint32_t frames, std::uint32_t count = 2, float fill = 0.0f);
  vau_buffer_list* list() { return reinterpret_cast<vau_buffer_list*>(&header); }

  std::vector<std::vector<float>> channels;
  struct {
    std::uint32_t count;
    std::array<vau_buffer, 8> buffers;
  } header{};
};

class ShimHarness {
 public:
  explicit ShimHarness(FakeComponent& component);
  ~ShimHarness();

  // Opens one more instance; its fake context is `context(unit)`.
  vau_unit open();
  FakeContext& context(vau_unit unit);
  // Closes one instance before the harness goes.
  void close(vau_unit unit);
  vau_status initialize(vau_unit unit, std::uint32_t max_frames = 512);
  vau_status render(vau_unit unit, std::uint32_t frames, HostBuffers& buffers,
                    std::uint32_t* flags = nullptr);

  ShimProcess& process() { return *process_; }

 private:
  std::unique_ptr<ShimProcess> process_;
  std::vector<vau_unit> units_;
};

}  // namespace varne::au_shim::testing
