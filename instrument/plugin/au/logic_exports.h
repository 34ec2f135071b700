#pragma once

// The instrument's logic, one operation at a time, under plain C symbol names with a layout
// canary: for a loader that drives the logic without the framework's runtime. Nothing in this
// tree calls them but the tests. Arguments that are C++ objects travel by pointer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/audio_buffer.h"
#include "framework/core/editor.h"
#include "framework/core/event_list.h"
#include "framework/core/init_context.h"
#include "framework/core/process_context.h"
#include "instrument/plugin/bank.h"

// The layout canary: 144 bytes, native byte order.
struct VarneAbiCanary {
  std::uint32_t version;  // 8
  std::uint8_t pad0[4];
  std::uint64_t sizes[14];  // 56 80 8 72 64 64 44 208 168 16 24 16 8 4
  std::uint16_t wide;       // 256
  std::uint8_t narrow;      // 2
  std::uint8_t pad1[5];
  std::uint64_t compiler_hash;  // the compiler's identity text, hashed
  std::uint8_t align;           // 32
  std::uint8_t pad2[7];
};
static_assert(sizeof(VarneAbiCanary) == 144);
static_assert(offsetof(VarneAbiCanary, sizes) == 8);
static_assert(offsetof(VarneAbiCanary, wide) == 120);
static_assert(offsetof(VarneAbiCanary, narrow) == 122);
static_assert(offsetof(VarneAbiCanary, compiler_hash) == 128);
static_assert(offsetof(VarneAbiCanary, align) == 136);

// The reset record: the rate at offset 0 and the process mode at offset 16.
struct VarneResetSetup {
  double sample_rate;
  std::uint8_t unused[8];
  std::uint8_t mode;  // 0 real time, 1 buffered, 2 offline
};
static_assert(offsetof(VarneResetSetup, mode) == 16);

// A load's answer: success, or the logic's error text.
struct VarneLoadResult {
  bool ok = true;
  std::string error;
};

extern "C" {

// A new logic object over the shared parameter set and the init context; the caller owns it
// and frees it with varne_drop_state.
void* varne_init_state(const std::shared_ptr<dobrix::DobrixParams>* params,
                       const varne::InitContext* context);
void varne_drop_state(void* state);
void varne_reset(void* state, const void* unused, const VarneResetSetup* setup);
// 0; the floating-point control word is as the caller left it afterwards.
std::uint32_t varne_process(void* state, dobrix::DobrixParams* params,
                            const varne::AudioBuffer* buffer, const varne::EventList* events,
                            varne::ProcessContext* context);
void varne_load_state(VarneLoadResult* result, void* state, const std::uint8_t* bytes,
                      std::size_t length);
void varne_save_state(std::vector<std::uint8_t>* out);
bool varne_snapshot_into(void* state, std::vector<std::uint8_t>* out);
// Always true: the kit-change counter.
bool varne_snapshot_version(void* state, std::uint64_t* out);
void varne_state_changed(void* state, dobrix::DobrixParams* params);
std::uint32_t varne_latency(void);
std::uint32_t varne_tail(void* state);
bool varne_preserve_dsp_state(void);
void varne_build_editor(const std::shared_ptr<dobrix::DobrixParams>* params,
                        std::unique_ptr<varne::Editor>* out);
void varne_abi_canary_v2(VarneAbiCanary* out);

}  // extern "C"
