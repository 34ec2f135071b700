#pragma once

// Instances of the built library, opened through the stand-in host calls as a host opens them.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "framework/core/state_envelope.h"
#include "instrument/plugin/au/tests/au_library.h"

namespace dobrix::au_test {

// The state envelope in the unit's class info (empty when there is none).
inline std::vector<std::uint8_t> class_info_state(vau_unit unit) {
  vcf_ref info = nullptr;
  std::uint32_t size = sizeof info;
  if (vau_unit_get_property(unit, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0, &info, &size) !=
      VAU_OK) {
    return {};
  }
  vcf_ref data = vcf_dictionary_get(info, "varne_state");
  std::vector<std::uint8_t> bytes;
  if (vcf_type_of(data) == VCF_DATA) {
    bytes.assign(vcf_data_bytes(data), vcf_data_bytes(data) + vcf_data_length(data));
  }
  vcf_release(info);
  return bytes;
}

// Sets a class info holding only the envelope, as a host restoring its document; the main queue
// is left to the caller.
inline vau_status set_class_info_state(vau_unit unit, std::span<const std::uint8_t> envelope) {
  vcf_ref info = vcf_dictionary_create();
  vcf_ref key = vcf_string_create_c("varne_state");
  vcf_ref data = vcf_data_create(envelope.data(), envelope.size());
  vcf_dictionary_set(info, key, data);
  const vau_status status =
      vau_unit_set_property(unit, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0, &info, sizeof info);
  vcf_release(data);
  vcf_release(key);
  vcf_release(info);
  return status;
}

// One open instance, closed with the object.
class HostUnit {
 public:
  explicit HostUnit(void* library) {
    const vau_component_description description{0x61756D75, 0x44627831, 0x4F73746C, 0, 0};
    EXPECT_EQ(vau_unit_new(symbol<vau_factory_fn>(library, "VarneAUFactory"), &description,
                           &unit_),
              VAU_OK);
  }
  HostUnit(const HostUnit&) = delete;
  HostUnit& operator=(const HostUnit&) = delete;
  ~HostUnit() {
    if (unit_) vau_unit_dispose(unit_);
    vau_main_drain();
  }

  vau_unit get() const { return unit_; }

  vau_status set_max_frames(std::uint32_t frames) {
    return vau_unit_set_property(unit_, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE, VAU_SCOPE_GLOBAL, 0,
                                 &frames, sizeof frames);
  }

  vau_status initialize(double rate = 48000.0, std::uint32_t max_frames = 512) {
    vau_unit_set_property(unit_, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0, &rate, sizeof rate);
    set_max_frames(max_frames);
    return vau_unit_initialize(unit_);
  }

  // Renders into `channels` host buffers of `frames` samples each (a null entry lends none).
  vau_status render(std::uint32_t frames, std::span<float* const> channels) {
    struct {
      std::uint32_t count;
      std::array<vau_buffer, 8> buffers;
    } list{};
    list.count = static_cast<std::uint32_t>(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
      list.buffers[i] = vau_buffer{1, frames * 4, channels[i]};
    }
    vau_time_stamp stamp{};
    stamp.sample_time = position_;
    stamp.flags = VAU_TIME_SAMPLE_VALID;
    position_ += frames;
    std::uint32_t flags = 0;
    return vau_unit_render(unit_, &flags, &stamp, 0, frames,
                           reinterpret_cast<vau_buffer_list*>(&list));
  }

  vau_status render_stereo(std::uint32_t frames, std::vector<float>& left,
                           std::vector<float>& right) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
    float* const channels[] = {left.data(), right.data()};
    return render(frames, channels);
  }

  // The saved state of the class info (empty when there is none).
  std::vector<std::uint8_t> saved_state() const { return class_info_state(unit_); }

  // Loads an envelope through the class info, as a host restoring its document.
  vau_status load_state(std::span<const std::uint8_t> envelope) {
    const vau_status status = set_class_info_state(unit_, envelope);
    vau_main_drain();
    return status;
  }

 private:
  vau_unit unit_ = nullptr;
  double position_ = 0.0;
};

// The plug-in id hash an envelope carries (bytes 8 to 15, little-endian).
inline std::uint64_t envelope_hash(std::span<const std::uint8_t> envelope) {
  std::uint64_t hash = 0;
  if (envelope.size() >= 16) std::memcpy(&hash, envelope.data() + 8, 8);
  return hash;
}

// The persist blob of an envelope of this plug-in, as text.
inline std::string persist_text(std::span<const std::uint8_t> envelope) {
  const auto state = varne::deserialize_state(envelope, envelope_hash(envelope));
  if (!state) return {};
  return std::string(state->persist.begin(), state->persist.end());
}

}  // namespace dobrix::au_test
