/*
 * Gives a loader the instrument's logic as plain C calls on an opaque pointer. varne_init_state
 * makes the logic object, the calls that take a state cast the pointer back and forward to it, and
 * varne_drop_state deletes it. The pointer is neither checked for null nor for its type, so those
 * calls belong between init and drop. Latency, saving, the preserve flag and the layout canary
 * need no object.
 */
#include "instrument/plugin/au/logic_exports.h"

#include <cstring>
#include <span>

#include "framework/core/denormal_guard.h"
#include "framework/core/fnv1a.h"
#include "framework/core/reset_context.h"
#include "instrument/plugin/dobrix.h"

#define VARNE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

dobrix::Dobrix& logic_of(void* state) { return *static_cast<dobrix::Dobrix*>(state); }

}  // namespace

VARNE_EXPORT void* varne_init_state(const std::shared_ptr<dobrix::DobrixParams>* params,
                                    const varne::InitContext* context) {
  // release() takes the object away from its smart pointer, so from here only varne_drop_state
  // frees it.
  return dobrix::Dobrix::init(*params, *context).release();
}

VARNE_EXPORT void varne_drop_state(void* state) { delete static_cast<dobrix::Dobrix*>(state); }

VARNE_EXPORT void varne_reset(void* state, const void*, const VarneResetSetup* setup) {
  // The setup record has no block size field, so the logic is given 0 for it.
  logic_of(state).reset(varne::ResetContext{
      .sample_rate = setup->sample_rate,
      .max_block_size = 0,
      .mode = static_cast<varne::ProcessMode>(setup->mode),
  });
}

VARNE_EXPORT std::uint32_t varne_process(void* state, dobrix::DobrixParams* params,
                                         const varne::AudioBuffer* buffer,
                                         const varne::EventList* events,
                                         varne::ProcessContext* context) {
  try {
    // Declared inside the try, so that on a throw its destructor runs during unwinding, before the
    // handler is entered.
    varne::DenormalGuard flush;
    logic_of(state).process(*params, *buffer, *events, *context);
  } catch (...) {
    // Nothing crosses into the loader; the guard has put the control word back.
  }
  return 0;
}

VARNE_EXPORT void varne_load_state(VarneLoadResult* result, void* state, const std::uint8_t* bytes,
                                   std::size_t length) {
  varne::StateLoadResult loaded =
      logic_of(state).load_state(std::span<const std::uint8_t>(bytes, length));
  // The result holds a value only when the load failed. The error text is overwritten on success
  // too, so a reused record keeps no old message.
  result->ok = !loaded.has_value();
  result->error = loaded ? loaded->display() : std::string();
}

VARNE_EXPORT void varne_save_state(std::vector<std::uint8_t>* out) { out->clear(); }

VARNE_EXPORT bool varne_snapshot_into(void* state, std::vector<std::uint8_t>* out) {
  logic_of(state).snapshot_into(*out);
  return true;
}

// A missing version becomes 0, so the out value is written on every call.
VARNE_EXPORT bool varne_snapshot_version(void* state, std::uint64_t* out) {
  *out = logic_of(state).snapshot_version().value_or(0);
  return true;
}

VARNE_EXPORT void varne_state_changed(void* state, dobrix::DobrixParams* params) {
  logic_of(state).state_changed(*params);
}

VARNE_EXPORT std::uint32_t varne_latency(void) { return 0; }

VARNE_EXPORT std::uint32_t varne_tail(void* state) {
  const auto& dsp = logic_of(state).dsp();
  // The tail is counted at the rate the engine holds now, as the caller passes none.
  return dsp.kit.tail_samples(dsp.engine.sample_rate);
}

VARNE_EXPORT bool varne_preserve_dsp_state(void) { return true; }

VARNE_EXPORT void varne_build_editor(const std::shared_ptr<dobrix::DobrixParams>* params,
                                     std::unique_ptr<varne::Editor>* out) {
  *out = dobrix::Dobrix::editor(*params);
}

VARNE_EXPORT void varne_abi_canary_v2(VarneAbiCanary* out) {
  VarneAbiCanary canary;
  // Zeroing the whole record first gives the pad fields fixed bytes, so two canaries can be
  // compared as raw memory.
  std::memset(&canary, 0, sizeof canary);
  canary.version = 8;
  // Fourteen 8-byte entries fill 112 bytes, from offset 8 up to 120, where the wide field starts.
  const std::uint64_t sizes[14] = {56, 80, 8, 72, 64, 64, 44, 208, 168, 16, 24, 16, 8, 4};
  std::memcpy(canary.sizes, sizes, sizeof sizes);
  canary.wide = 256;
  canary.narrow = 2;
  canary.compiler_hash = varne::fnv1a64(__VERSION__);
  canary.align = 32;
  std::memcpy(out, &canary, sizeof canary);
}
