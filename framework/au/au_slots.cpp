/*
 * Turns the host's plain C calls into work on one plug-in instance: its lifetime, reset,
 * parameters, saved state, factory presets, sysex input, latency and tail. The opaque context is
 * cast back to the instance, and calls that return a value answer 0 or null when it is null. Work
 * that can throw mostly runs inside a guard that is given a fallback answer. Host state and preset
 * files both end in apply_host_state. Render mode, latency and tail are atomics shared between
 * calls: a stored mode is picked up by the next reset, which rewrites the latency and, where the
 * binding can compute it, the tail.
 */
#include "framework/au/au_slots.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/au/au_factory_presets.h"
#include "framework/au/au_guard.h"
#include "framework/au/au_state.h"
#include "framework/au/au_sysex_input.h"
#include "framework/core/preset_walk.h"
#include "framework/core/reset_context.h"
#include "framework/core/state_envelope.h"

namespace varne::au {

namespace {

constexpr std::string_view kTag = "au";
// Floor for the block size a reset prepares: a host announcing 64 frames still gets buffers for
// 1024.
constexpr std::uint32_t kMinBlock = 1024;
// Caps the per-frame share of the event reservation, not the audio scratch: at 16384 frames the
// lists reserve 8192 events for frames, while the scratch still covers all 16384.
constexpr std::uint32_t kMaxReservedBlock = 8192;

AuInstance* instance_of(void* ctx) { return static_cast<AuInstance*>(ctx); }

// How many bytes of `text` fit in `room` bytes without splitting a UTF-8 character.
std::size_t utf8_cut(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text.size();
  // text[cut] is the first byte left out, in bounds because the text is longer than room. While it
  // is a continuation byte (10xxxxxx) the cut would split a character, so it moves back. For "1
  // µs" (31 20 C2 B5 73) and room 3, text[3] is B5, so the cut drops to 2 and the whole µ goes.
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Takes the values cb_set_render_mode stores; 0 and anything unknown mean real time.
ProcessMode mode_of(std::uint8_t stored) {
  switch (stored) {
    case 1:
      return ProcessMode::Buffered;
    case 2:
      return ProcessMode::Offline;
    default:
      return ProcessMode::Realtime;
  }
}

// The list must outlive this call and stay in place, because cb_factory_preset_name hands the host
// pointers into it.
const std::vector<FactoryPresetEntry>& presets_of(AuInstance& instance) {
  const PluginInfo info = instance.runtime->info();
  return factory_presets(info.vendor, info.name, instance.id_hash);
}

}  // namespace

// A null result covers a fault during creation too, since null is the guard's fallback here.
void* cb_create_with(const AuRuntimeBinding& binding) noexcept {
  return run_extern_callback_with<void*>(kTag, "create", binding.type_name, nullptr,
                                         [&]() -> void* { return create_instance(binding); });
}

// Must be the last call made with this context. A throw ends the process instead of going on with
// a half-destroyed instance.
void cb_destroy(void* ctx) noexcept {
  try {
    destroy_instance(instance_of(ctx));
  } catch (...) {
    std::abort();  // teardown has nothing that throws but running out of memory
  }
}

void cb_reset(void* ctx, std::uint32_t max_frames, double sample_rate) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr) return;
  run_extern_callback(kTag, "reset", instance->type_name(), [&] {
    AuAudio& audio = *instance->audio;
    audio.sample_rate = sample_rate;
    audio.max_block = std::max(max_frames, kMinBlock);
    // Room for one event per parameter, one per frame up to the cap, and a fixed extra. With 10
    // parameters and 512 frames that is 10 + 1024 + kExtraEvents. The sum is made in size_t so it
    // cannot wrap at 32 bits.
    const std::size_t events = std::size_t{instance->param_count} +
                               std::min(audio.max_block, kMaxReservedBlock) + kExtraEvents;
    audio.input_events.reserve_events(events);
    audio.output_events.reserve_events(events);
    audio.scratch_events.reserve_events(events);
    const std::vector<BusLayout> layouts = instance->runtime->bus_layouts();
    // The first layout is the default one and sets the scratch channel counts; a runtime that
    // lists none gets an empty-constructed BusLayout.
    const BusLayout layout = layouts.empty() ? BusLayout{} : layouts.front();
    audio.scratch.ensure_capacity(layout.total_input_channels(), layout.total_output_channels(),
                                  audio.max_block);
    ResetContext context;
    context.sample_rate = sample_rate;
    context.max_block_size = audio.max_block;
    // The mode is sampled here, so a cb_set_render_mode call has to come before the reset that
    // should hand it to the runtime.
    context.mode = mode_of(instance->render_mode.load(std::memory_order_relaxed));
    instance->runtime->reset(context);
    // Latency from before the reset is not carried over: cb_latency_samples answers 0 until a new
    // value is stored.
    instance->latency.store(0, std::memory_order_relaxed);
    // Asked after the runtime's reset, so the tail reflects the new sample rate. A binding without
    // this function leaves the stored tail untouched.
    if (instance->binding->tail_samples) {
      instance->tail.store(instance->binding->tail_samples(*instance->runtime, sample_rate),
                           std::memory_order_relaxed);
    }
    // Set last: a fault in a step above skips it, so a failed first reset does not mark the audio
    // as prepared.
    audio.prepared = true;
  });
}

std::uint32_t cb_param_count(void* ctx) noexcept {
  AuInstance* instance = instance_of(ctx);
  return instance == nullptr ? 0 : instance->param_count;
}

double cb_param_get_value(void* ctx, std::uint32_t id) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr) return 0.0;
  // An id without a value reads as 0.0, the same answer as for a null context or a fault.
  return run_extern_callback_with(kTag, "param_get_value", instance->type_name(), 0.0,
                                  [&] { return instance->params->get_plain(id).value_or(0.0); });
}

void cb_param_set_value(void* ctx, std::uint32_t id, double value) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr) return;
  run_extern_callback(kTag, "param_set_value", instance->type_name(),
                      [&] { instance->params->set_plain(id, value); });
}

std::uint32_t cb_param_format_value(void* ctx, std::uint32_t id, double value, char* buffer,
                                    std::uint32_t capacity) noexcept {
  AuInstance* instance = instance_of(ctx);
  // With a capacity of 0 there is no room even for the terminating NUL, so the buffer is not
  // touched.
  if (instance == nullptr || buffer == nullptr || capacity == 0) return 0;
  return run_extern_callback_with(
      kTag, "format_value", instance->type_name(), std::uint32_t{0}, [&]() -> std::uint32_t {
        std::optional<std::string> text = instance->params->format_value(id, value);
        if (!text) {
          buffer[0] = '\0';
          return 0;
        }
        // One byte is kept for the NUL: ten ASCII characters into a capacity of 8 copy 7, put the
        // NUL at buffer[7] and return 7.
        const std::size_t length = utf8_cut(*text, capacity - 1);
        std::memcpy(buffer, text->data(), length);
        buffer[length] = '\0';
        return static_cast<std::uint32_t>(length);
      });
}

void cb_state_save(void* ctx, std::uint8_t** out_bytes, std::uint32_t* out_len) noexcept {
  // Cleared before anything can fail, so each early exit below leaves the host with null and 0
  // instead of stale values.
  if (out_bytes != nullptr) *out_bytes = nullptr;
  if (out_len != nullptr) *out_len = 0;
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr || out_bytes == nullptr || out_len == nullptr) return;
  run_extern_callback(kTag, "save_state", instance->type_name(), [&] {
    const ParamValues values = instance->params->collect_values();
    const std::vector<std::uint8_t> custom = save_extra(*instance->snapshot);
    const std::vector<std::uint8_t> persist = instance->params->serialize_persist();
    const std::vector<std::uint8_t> envelope =
        serialize_state(instance->id_hash, values.ids, values.values, custom, persist);
    // The length goes out in 32 bits; a larger envelope is not saved at all, as a truncated length
    // would misdescribe it.
    if (envelope.size() > std::numeric_limits<std::uint32_t>::max()) return;
    // Allocated with malloc because cb_state_free releases it with free. The minimum of 1 byte
    // avoids malloc(0), which may return null and look like a failure.
    auto* copy = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(envelope.size(), 1)));
    if (copy == nullptr) return;
    std::memcpy(copy, envelope.data(), envelope.size());
    *out_bytes = copy;
    *out_len = static_cast<std::uint32_t>(envelope.size());
  });
}

void cb_state_load(void* ctx, const std::uint8_t* bytes, std::uint32_t len) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr || bytes == nullptr || len == 0) return;
  run_extern_callback(kTag, "load_state", instance->type_name(), [&] {
    std::optional<DeserializedState> state =
        state::parse_or_migrate(std::span(bytes, len), instance->id_hash);
    // Bytes that can be neither parsed nor migrated leave the instance as it was.
    if (!state) return;
    apply_host_state(*instance, std::move(*state));
  });
}

void cb_state_free(std::uint8_t* bytes) noexcept { std::free(bytes); }

std::uint32_t cb_factory_preset_count(void* ctx) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr) return 0;
  return run_extern_callback_with(
      kTag, "factory_preset_count", instance->type_name(), std::uint32_t{0},
      [&] { return static_cast<std::uint32_t>(presets_of(*instance).size()); });
}

const char* cb_factory_preset_name(void* ctx, std::uint32_t index) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr) return nullptr;
  return run_extern_callback_with<const char*>(
      kTag, "factory_preset_name", instance->type_name(), nullptr, [&]() -> const char* {
        const auto& presets = presets_of(*instance);
        // The pointer belongs to the preset list, so the host must not free it; an index past the
        // end gives null.
        return index < presets.size() ? presets[index].name.c_str() : nullptr;
      });
}

std::int32_t cb_factory_preset_load(void* ctx, std::uint32_t index) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr) return 0;
  return run_extern_callback_with(kTag, "factory_preset_load", instance->type_name(),
                                  std::int32_t{0}, [&]() -> std::int32_t {
                                    const auto& presets = presets_of(*instance);
                                    if (index >= presets.size()) return 0;
                                    // The file is read on each load. An unusable one returns 0
                                    // before the instance is changed.
                                    std::optional<DeserializedState> state =
                                        load_preset_file(presets[index].path, instance->id_hash);
                                    if (!state) return 0;
                                    apply_host_state(*instance, std::move(*state));
                                    return 1;
                                  });
}

void cb_au_push_sysex_input(void* ctx, std::uint32_t offset, const std::uint8_t* bytes,
                            std::uint32_t len) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr || bytes == nullptr || len == 0) return;
  run_extern_callback(kTag, "sysex_input", instance->type_name(), [&] {
    queue_sysex_input(instance->sysex_free, instance->sysex_pending, offset, std::span(bytes, len));
  });
}

std::uint32_t cb_legacy_state_key_count(void* ctx) noexcept {
  AuInstance* instance = instance_of(ctx);
  return instance == nullptr ? 0 : static_cast<std::uint32_t>(instance->legacy_keys.size());
}

const char* cb_legacy_state_key_at(void* ctx, std::uint32_t index) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr || index >= instance->legacy_keys.size()) return nullptr;
  // Points into the instance's own key list, so it is valid no longer than the instance.
  return instance->legacy_keys[index].c_str();
}

std::int32_t cb_state_load_foreign(void* ctx, const char* /*key*/, const std::uint8_t* /*bytes*/,
                                   std::uint32_t /*len*/) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr) return 0;
  // No foreign state format is migrated: the instrument never had one.
  return run_extern_callback_with(kTag, "migrate_state", instance->type_name(), std::int32_t{0},
                                  [] { return std::int32_t{0}; });
}

std::uint32_t cb_latency_samples(void* ctx) noexcept {
  AuInstance* instance = instance_of(ctx);
  // Relaxed order is enough: the number stands alone and no other data is read on the strength of
  // it.
  return instance == nullptr ? 0 : instance->latency.load(std::memory_order_relaxed);
}

std::uint32_t cb_tail_samples(void* ctx) noexcept {
  AuInstance* instance = instance_of(ctx);
  return instance == nullptr ? 0 : instance->tail.load(std::memory_order_relaxed);
}

void cb_set_render_mode(void* ctx, std::uint32_t mode) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr) return;
  // Compared at full width before narrowing: a plain cast would turn 257 into 1, whereas here it
  // becomes 0, real time.
  const std::uint8_t stored = mode == 1 ? 1 : mode == 2 ? 2 : 0;
  instance->render_mode.store(stored, std::memory_order_relaxed);
}

std::int32_t cb_param_parse_value(void* ctx, std::uint32_t id, const char* text,
                                  double* out_value) noexcept {
  AuInstance* instance = instance_of(ctx);
  if (instance == nullptr || text == nullptr || out_value == nullptr) return 0;
  return run_extern_callback_with(
      kTag, "parse_value", instance->type_name(), std::int32_t{0}, [&]() -> std::int32_t {
        std::optional<double> value = instance->params->parse_value(id, text);
        if (!value) return 0;
        *out_value = *value;
        // 1 means *out_value was written; when the text does not parse it keeps its earlier
        // content.
        return 1;
      });
}

}  // namespace varne::au
