/*
 * Drives one component instance the way a host does and checks its answers and sound with
 * FUZZ_CHECK. The constructor opens the unit and runs set_up, which targets call again before each
 * input to undo settings left by the last one. Blocks then go either through the unit's own render
 * call or straight into the callback table, whose address and context are read as private
 * properties. Both paths write to left_ and right_, which hold max_frames_ samples each.
 */
#include "fuzz/au_host.h"

#include <array>
#include <cmath>

#include "framework/au/au_abi.h"
#include "framework/au/shim/au_component.h"
#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"

// The component's factory, linked into the target with the shim.
extern "C" vau_plugin_interface* VarneAUFactory(const vau_component_description* description);

namespace dobrix::fuzz {

namespace {

constexpr std::uint32_t kContextProperty = 64000;
constexpr std::uint32_t kCallbacksProperty = 64001;

// T must be the type the property holds, since its size is given as the room for the answer.
template <class T>
T private_property(vau_unit unit, std::uint32_t id) {
  T value{};
  std::uint32_t size = sizeof value;
  FUZZ_CHECK(vau_unit_get_property(unit, id, VAU_SCOPE_GLOBAL, 0, &value, &size) == VAU_OK);
  return value;
}

// Looks only at the first `frames` samples; the rest of the buffer may be left from an earlier
// block.
void check_finite(const std::vector<float>& samples, std::uint32_t frames) {
  for (std::uint32_t i = 0; i < frames; ++i) FUZZ_CHECK(std::isfinite(samples[i]));
}

}  // namespace

AuHost::AuHost(double rate, std::uint32_t max_frames)
    : rate_(rate), max_frames_(max_frames), left_(max_frames), right_(max_frames) {
  (void)scratch_dir();  // the library keeps its support folder in the scratch home
  const vau_component_description description{0x61756D75, 0x44627831, 0x4F73746C, 0, 0};
  FUZZ_CHECK(vau_unit_new(&VarneAUFactory, &description, &unit_) == VAU_OK);
  set_up();
}

AuHost::~AuHost() {
  vau_unit_dispose(unit_);
  vau_main_drain();
}

void* AuHost::context() const { return private_property<void*>(unit_, kContextProperty); }

// Starts by uninitializing because an input may have left the unit in either state. That call must
// also succeed on a unit never initialized, as it is when the constructor gets here. Initialize
// comes after all the settings, and reset after that.
void AuHost::set_up() {
  FUZZ_CHECK(vau_unit_uninitialize(unit_) == VAU_OK);
  const vau_stream_format format = varne::au_shim::canonical_format(rate_, 2);
  FUZZ_CHECK(vau_unit_set_property(unit_, VAU_PROP_STREAM_FORMAT, VAU_SCOPE_OUTPUT, 0, &format,
                                   sizeof format) == VAU_OK);
  FUZZ_CHECK(vau_unit_set_property(unit_, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0, &rate_,
                                   sizeof rate_) == VAU_OK);
  FUZZ_CHECK(vau_unit_set_property(unit_, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0,
                                   &max_frames_, sizeof max_frames_) == VAU_OK);
  FUZZ_CHECK(vau_unit_set_property(unit_, VAU_PROP_HOST_CALLBACKS, VAU_SCOPE_GLOBAL, 0, nullptr,
                                   0) == VAU_OK);
  const vau_render_callback no_callback{};
  FUZZ_CHECK(vau_unit_set_property(unit_, VAU_PROP_SET_RENDER_CALLBACK, VAU_SCOPE_INPUT, 0,
                                   &no_callback, sizeof no_callback) == VAU_OK);
  const vau_connection no_connection{};
  FUZZ_CHECK(vau_unit_set_property(unit_, VAU_PROP_MAKE_CONNECTION, VAU_SCOPE_INPUT, 0,
                                   &no_connection, sizeof no_connection) == VAU_OK);
  const vau_midi_output_callback no_output{};
  // Refused by a component without MIDI output, which has none to clear.
  (void)vau_unit_set_property(unit_, VAU_PROP_MIDI_OUTPUT_CALLBACK, VAU_SCOPE_GLOBAL, 0,
                              &no_output, sizeof no_output);
  const std::uint32_t realtime = 0;
  FUZZ_CHECK(vau_unit_set_property(unit_, VAU_PROP_OFFLINE_RENDER, VAU_SCOPE_GLOBAL, 0, &realtime,
                                   sizeof realtime) == VAU_OK);
  FUZZ_CHECK(vau_unit_initialize(unit_) == VAU_OK);
  FUZZ_CHECK(vau_unit_reset(unit_, VAU_SCOPE_GLOBAL, 0) == VAU_OK);
  vau_main_drain();
}

vau_status AuHost::render(std::uint32_t frames) {
  // Passed to the unit as a vau_buffer_list, so the count followed by the buffers must keep that
  // type's layout, here with room for two.
  struct {
    std::uint32_t count;
    std::array<vau_buffer, 2> buffers;
  } list{};
  // A block longer than the vectors is lent no memory: with a maximum of 256, asking for 300 gives
  // null buffers of 0 bytes, while 64 gives 256 bytes a channel.
  const std::uint32_t lent = frames <= max_frames_ ? frames : 0;
  list.count = 2;
  list.buffers[0] = vau_buffer{1, lent * 4, lent ? left_.data() : nullptr};
  list.buffers[1] = vau_buffer{1, lent * 4, lent ? right_.data() : nullptr};
  vau_time_stamp stamp{};
  stamp.flags = VAU_TIME_SAMPLE_VALID;
  std::uint32_t flags = 0;
  const vau_status status =
      vau_unit_render(unit_, &flags, &stamp, 0, frames, reinterpret_cast<vau_buffer_list*>(&list));
  if (status == VAU_OK) {
    // A null host buffer is lent the component's own.
    for (const vau_buffer& b : list.buffers) {
      // Read through the list, not left_ and right_, because the component may have put its own
      // pointers there. Even a successful block of 0 frames must come back with non-null data.
      FUZZ_CHECK(b.data != nullptr && b.byte_size == frames * 4);
      const auto* samples = static_cast<const float*>(b.data);
      for (std::uint32_t i = 0; i < frames; ++i) FUZZ_CHECK(std::isfinite(samples[i]));
    }
  }
  vau_main_drain();
  return status;
}

void AuHost::render_slot(std::uint32_t frames, const std::vector<AuMidiEvent>& midi,
                         const std::vector<AuUmpEntry>& packets) {
  // The slot gets bare pointers with no byte sizes, so a longer block would run past the vectors.
  FUZZ_CHECK(frames <= max_frames_);
  const auto* table = private_property<const AuCallbacks*>(unit_, kCallbacksProperty);
  float* const outputs[] = {left_.data(), right_.data()};
  AuTransport transport{};
  // No input buffers and two outputs; an empty vector may give a null pointer, which goes with a
  // count of 0.
  table->process(context(), nullptr, outputs, 0, 2, frames, midi.data(),
                 static_cast<std::uint32_t>(midi.size()), packets.data(),
                 static_cast<std::uint32_t>(packets.size()), nullptr, 0, &transport);
  check_finite(left_, frames);
  check_finite(right_, frames);
  vau_main_drain();
}

}  // namespace dobrix::fuzz
