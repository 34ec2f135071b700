#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/au/au_abi.h"
#include "framework/au/platform/vau_platform.h"
#include "framework/au/shim/au_event_queues.h"
#include "framework/au/shim/au_render_notifiers.h"
#include "framework/au/shim/au_shim_process.h"
#include "framework/utils/seqlock_record.h"

namespace varne::au_shim {

inline constexpr std::size_t kMaxChannels = 32;
inline constexpr std::size_t kPacketListBytes = 0x21000;
inline constexpr std::size_t kSysexScratchBytes = 0x20002;
inline constexpr double kOpenSampleRate = 44100.0;
inline constexpr std::uint32_t kOpenMaxFrames = 1024;
// The largest maximum frames a host may set: the channel buffers and the runtime are sized by
// it at Initialize, and a larger one (no host renders blocks that long) would ask for gigabytes.
inline constexpr std::uint32_t kMostMaxFrames = 32768;

// A buffer list with room for every channel the component handles, for the input pulls.
struct PullBuffers {
  std::uint32_t count = 0;
  std::array<vau_buffer, kMaxChannels> buffers{};

  vau_buffer_list* list() { return reinterpret_cast<vau_buffer_list*>(this); }
};
static_assert(offsetof(PullBuffers, buffers) == offsetof(vau_buffer_list, buffers));

// Where an input element's samples come from: its render callback, else its connection.
struct InputSource {
  vau_render_callback callback;
  vau_connection connection;
};

// Render's own copies of what the host set, as one block uses them.
struct HostRecords {
  InputSource main_input{};
  InputSource sidechain_input{};
  vau_host_callbacks host_callbacks{};
  bool has_host_callbacks = false;
  vau_midi_output_callback midi_output{};
};

// One component instance. The plug-in interface comes first: the host reaches Open, Close and
// Lookup through the pointer the factory returns.
struct AuShimInstance {
  vau_plugin_interface iface{};
  ShimProcess* process = nullptr;
  vau_unit unit = nullptr;
  void* context = nullptr;

  vau_stream_format input_format{};
  vau_stream_format output_format{};
  vau_stream_format sidechain_format{};
  // Read by Render while the host's other threads may set them.
  std::atomic<double> sample_rate{kOpenSampleRate};
  std::atomic<std::uint32_t> max_frames{kOpenMaxFrames};
  std::atomic<std::uint32_t> buffer_frames{0};
  bool initialized = false;  // under `lifecycle`
  std::uint32_t offline_render = 0;
  std::int32_t preset_number = -1;
  vcf_ref preset_name = nullptr;
  vau_preset* factory_presets = nullptr;
  std::uint32_t factory_preset_count = 0;

  // Initialize, Uninitialize and Reset hold it; Render only tries it and renders silence when it
  // is busy, so it never meets buffers or a runtime that are being replaced.
  std::mutex lifecycle;
  std::array<float*, kMaxChannels> channel_buffers{};

  // What the host sets for Render, on any of its threads: published whole, so that Render never
  // calls a procedure with another record's user data. Render copies them into `render_records`
  // at the start of each block.
  SeqlockRecord<InputSource> main_input;
  SeqlockRecord<InputSource> sidechain_input;
  SeqlockRecord<vau_host_callbacks> host_callbacks;
  SeqlockRecord<vau_midi_output_callback> midi_output;
  HostRecords render_records;

  MidiEventQueue midi_queue;
  ParamEventQueue param_queue;
  std::atomic<std::uint64_t> render_thread{0};  // 0: none seen yet

  std::uint8_t* packet_list = nullptr;    // kPacketListBytes
  std::uint8_t* sysex_scratch = nullptr;  // kSysexScratchBytes

  PropertyListeners listeners;
  RenderNotifiers notifiers;

  // Render's own storage, so that it never allocates.
  std::array<AuMidiEvent, MidiEventQueue::kCapacity> midi_block{};
  std::array<AuParamEvent, ParamEventQueue::kCapacity> param_block{};
  PullBuffers pull{};
  RenderNotifiers::Copy notifier_copy{};
  std::array<float*, kMaxChannels> host_outputs{};
  std::array<const float*, kMaxChannels> block_inputs{};
};

// The instance behind a selector's `self`.
inline AuShimInstance& self_of(void* self) { return *static_cast<AuShimInstance*>(self); }

// The callback table when the instance has a framework context to call it with, else null.
inline const AuCallbacks* table_of(const AuShimInstance& s) {
  return s.context ? s.process->callbacks() : nullptr;
}

}  // namespace varne::au_shim
