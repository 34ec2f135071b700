/*
 * Drives one component instance through its life: open, initialize, render block by block,
 * dispose. Beat, bar and sample position all derive from the transport's position and sample rate,
 * which the component reads through the callbacks that initialize registers. render stamps each
 * block with that position and then advances it, so successive blocks form one continuous
 * timeline. initialize has to succeed before rendering, since it sets the rate and the block
 * limit.
 */
#include "framework/au/test_host/host_unit.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace varne::au_host {

namespace {

// The component may pass null for a value it does not want, so each output is checked before it is
// written. The other callbacks do the same.
vau_status host_beat_and_tempo(void* user, double* beat, double* tempo) {
  const auto* clock = static_cast<const HostTransport*>(user);
  if (beat) *beat = clock->beats();
  if (tempo) *tempo = HostTransport::kTempo;
  return VAU_OK;
}

vau_status host_musical_time(void* user, std::uint32_t* samples_to_next_beat, float* numerator,
                             std::uint32_t* denominator, double* downbeat) {
  const auto* clock = static_cast<const HostTransport*>(user);
  const double beats = clock->beats();
  const double samples_per_beat = clock->sample_rate * 60.0 / HostTransport::kTempo;
  // Counts to the next whole beat. At 48000 Hz a beat is 24000 samples, so position 36000 is beat
  // 1.5 and gives 12000. Exactly on a beat the answer is a full 24000, not 0.
  if (samples_to_next_beat) {
    *samples_to_next_beat =
        static_cast<std::uint32_t>((std::floor(beats) + 1.0 - beats) * samples_per_beat);
  }
  if (numerator) *numerator = 4.0f;
  if (denominator) *denominator = 4;
  // The beat at which the current bar began: at beat 5.5 this is 4.0.
  if (downbeat) *downbeat = std::floor(beats / 4.0) * 4.0;
  return VAU_OK;
}

vau_status host_transport_state2(void* user, bool* playing, bool* recording, bool* changed,
                                 double* sample_position, bool* cycling, double* cycle_start,
                                 double* cycle_end) {
  const auto* clock = static_cast<const HostTransport*>(user);
  if (playing) *playing = true;
  if (recording) *recording = false;
  if (changed) *changed = false;
  if (sample_position) *sample_position = clock->position;
  if (cycling) *cycling = false;
  if (cycle_start) *cycle_start = 0.0;
  if (cycle_end) *cycle_end = 0.0;
  return VAU_OK;
}

// The status as one line for the caller's message.
std::string status_text(const char* what, vau_status status) {
  return std::string(what) + " answered " + std::to_string(status);
}

}  // namespace

// The struct carries this object's address as the user pointer, so the transport must stay in
// place for as long as the component can call back.
vau_host_callbacks HostTransport::callbacks() {
  return vau_host_callbacks{this, host_beat_and_tempo, host_musical_time, nullptr,
                            host_transport_state2};
}

Fallible<HostUnit> HostUnit::open(const LoadedComponent& component) {
  vau_unit unit = nullptr;
  const vau_status status = vau_unit_new(component.factory, &component.description, &unit);
  vau_main_drain();
  if (status != VAU_OK) return Fallible<HostUnit>::failure(status_text("Open", status));
  return HostUnit(unit);
}

HostUnit::HostUnit(vau_unit unit) : unit_(unit) {}

// Emptying the source's handle leaves a single owner, so the unit is disposed once. Moving the
// pointer leaves the transport at the same heap address, and callbacks registered before the move
// still reach it.
HostUnit::HostUnit(HostUnit&& other) noexcept
    : unit_(std::exchange(other.unit_, nullptr)), transport_(std::move(other.transport_)) {}

HostUnit::~HostUnit() {
  if (!unit_) return;
  vau_unit_dispose(unit_);
  vau_main_drain();
}

// The transport takes the same rate as the unit, otherwise its beats would drift from the audio.
// The first property that is refused ends the sequence and its status is returned, leaving the
// unit uninitialized.
vau_status HostUnit::initialize(double sample_rate, std::uint32_t max_frames) {
  transport_->sample_rate = sample_rate;
  vau_status status = vau_unit_set_property(unit_, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0,
                                            &sample_rate, sizeof sample_rate);
  if (status != VAU_OK) return status;
  status = vau_unit_set_property(unit_, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0,
                                 &max_frames, sizeof max_frames);
  if (status != VAU_OK) return status;
  const vau_host_callbacks callbacks = transport_->callbacks();
  status = vau_unit_set_property(unit_, VAU_PROP_HOST_CALLBACKS, VAU_SCOPE_GLOBAL, 0, &callbacks,
                                 sizeof callbacks);
  if (status != VAU_OK) return status;
  status = vau_unit_initialize(unit_);
  vau_main_drain();
  return status;
}

vau_status HostUnit::render(std::uint32_t frames, std::vector<float>& left,
                            std::vector<float>& right) {
  left.assign(frames, 0.0f);
  right.assign(frames, 0.0f);
  // Stands in for a vau_buffer_list with room for two buffers, one mono float channel each; the
  // cast below relies on the layouts matching. The byte size is frames times 4, so 512 frames give
  // 2048.
  struct {
    std::uint32_t count;
    std::array<vau_buffer, 2> buffers;
  } list{2, {vau_buffer{1, frames * 4, left.data()}, vau_buffer{1, frames * 4, right.data()}}};
  vau_time_stamp stamp{};
  stamp.sample_time = transport_->position;
  stamp.flags = VAU_TIME_SAMPLE_VALID;
  std::uint32_t flags = 0;
  auto* buffers = reinterpret_cast<vau_buffer_list*>(&list);
  const vau_status status = vau_unit_render(unit_, &flags, &stamp, 0, frames, buffers);
  // A component may answer with its own buffers in the list: read the samples from there.
  for (std::size_t c = 0; c < 2; ++c) {
    const auto* data = static_cast<const float*>(list.buffers[c].data);
    std::vector<float>& out = c == 0 ? left : right;
    if (data && data != out.data()) out.assign(data, data + frames);
  }
  // Advances even when the render failed, so the next stamp is always one block later.
  transport_->position += frames;
  vau_main_drain();
  return status;
}

Fallible<vcf_ref> HostUnit::class_info() const {
  vcf_ref dictionary = nullptr;
  std::uint32_t size = sizeof dictionary;
  const vau_status status =
      vau_unit_get_property(unit_, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0, &dictionary, &size);
  vau_main_drain();
  if (status != VAU_OK) return Fallible<vcf_ref>::failure(status_text("ClassInfo", status));
  // The reference is ours once the property call succeeds, so the wrong type is released here. On
  // success it passes to the caller, who must release it.
  if (vcf_type_of(dictionary) != VCF_DICTIONARY) {
    vcf_release(dictionary);
    return Fallible<vcf_ref>::failure("ClassInfo is not a dictionary");
  }
  return dictionary;
}

}  // namespace varne::au_host
