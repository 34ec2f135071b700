/*
 * Plays the plug-in host for the tests: it opens, initializes, renders and disposes units made by
 * the component's factory bridge. The constructor publishes the harness's process through one
 * static pointer, which test_factory reads for each unit it makes, so a second harness alive at
 * the same time would take that pointer over. The destructor disposes the units still listed and
 * only then clears it.
 */
#include "framework/au/shim/tests/au_shim_harness.h"

#include <vector>

namespace varne::au_shim::testing {

ShimProcess*& current_process() {
  static ShimProcess* process = nullptr;
  return process;
}

vau_plugin_interface* test_factory(const vau_component_description* description) {
  return varne_au_v2_factory_bridge(*current_process(), description);
}

HostBuffers::HostBuffers(std::uint32_t frames, std::uint32_t count, float fill)
    : channels(count, std::vector<float>(frames, fill)) {
  header.count = count;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Sizes are in bytes of 32-bit samples, so 512 frames give 2048. The header has room for eight
    // buffers, which bounds count.
    header.buffers[i] = vau_buffer{1, frames * 4, channels[i].data()};
  }
}

ShimHarness::ShimHarness(FakeComponent& component) : process_(component.process()) {
  current_process() = process_.get();
}

ShimHarness::~ShimHarness() {
  for (vau_unit unit : units_) vau_unit_dispose(unit);
  current_process() = nullptr;
}

vau_unit ShimHarness::open() {
  const vau_component_description description{};
  vau_unit unit = nullptr;
  if (vau_unit_new(&test_factory, &description, &unit) != VAU_OK) return nullptr;
  units_.push_back(unit);
  return unit;
}

void ShimHarness::close(vau_unit unit) {
  // Taken off the list first, so that the destructor does not dispose it again.
  std::erase(units_, unit);
  vau_unit_dispose(unit);
}

FakeContext& ShimHarness::context(vau_unit unit) {
  void* context = nullptr;
  std::uint32_t size = sizeof context;
  // The unit must still be open, since the pointer is dereferenced right away.
  vau_unit_get_property(unit, 64000, VAU_SCOPE_GLOBAL, 0, &context, &size);
  return *static_cast<FakeContext*>(context);
}

vau_status ShimHarness::initialize(vau_unit unit, std::uint32_t max_frames) {
  vau_unit_set_property(unit, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0, &max_frames,
                        sizeof max_frames);
  return vau_unit_initialize(unit);
}

vau_status ShimHarness::render(vau_unit unit, std::uint32_t frames, HostBuffers& buffers,
                               std::uint32_t* flags) {
  std::uint32_t own_flags = 0;
  vau_time_stamp stamp{};
  stamp.sample_time = 1000.0;
  stamp.flags = VAU_TIME_SAMPLE_VALID;
  return vau_unit_render(unit, flags ? flags : &own_flags, &stamp, 0, frames, buffers.list());
}

}  // namespace varne::au_shim::testing
