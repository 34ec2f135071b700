#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/au/au_block_state.h"
#include "framework/core/editor.h"
#include "framework/core/event_list.h"
#include "framework/core/meter_store.h"
#include "framework/core/plugin_runtime.h"
#include "framework/core/raw_buffer_scratch.h"
#include "framework/core/snapshot_slot.h"
#include "framework/core/state_envelope.h"
#include "framework/core/sysex_assembler.h"
#include "framework/core/task_spawners.h"
#include "framework/core/transport_slot.h"
#include "framework/params/param_info.h"
#include "framework/params/params.h"
#include "framework/ui/idle_clock.h"
#include "framework/utils/force_ring.h"
#include "framework/utils/mpmc_queue.h"

namespace varne::au {

// What an instance needs of the plug-in's runtime type, bound once by the plug-in library.
struct AuRuntimeBinding {
  // The runtime's printed type name, in every fault line.
  std::string_view type_name;
  std::unique_ptr<PluginRuntime> (*create)() = nullptr;
  // The plug-in's tail in samples for its current state at this rate.
  std::uint32_t (*tail_samples)(PluginRuntime& runtime, double rate) = nullptr;
  // The editor builder over the runtime's shared parameters; empty when there is no editor.
  std::function<std::unique_ptr<Editor>()> (*editor_builder)(PluginRuntime& runtime) = nullptr;
  // The plug-in's latency in samples now; none: always 0.
  std::uint32_t (*latency_samples)(PluginRuntime& runtime) = nullptr;
  // The task spawners the runtime registered; none without.
  std::shared_ptr<const TaskSpawnerList> (*task_spawners)(PluginRuntime& runtime) = nullptr;
};

// The per-instance notifier thread that tells the host of the plug-in's own parameter changes.
class ParamNotifier;

// One system-exclusive message from the host, waiting for the audio thread.
struct SysExInput {
  std::vector<std::uint8_t> bytes;
  std::uint32_t offset = 0;
};

// Buffers travel between the free list and the pending queue, so the audio thread neither makes
// nor frees them.
using SysExQueue = MpmcQueue<std::unique_ptr<SysExInput>>;
inline constexpr std::size_t kSysExBuffers = 64;
inline constexpr std::size_t kSysExAssemblerBytes = 0x20000;
inline constexpr std::size_t kExtraEvents = 256;

// A restored state's custom blob on its way to the audio thread; a newer state replaces one not
// taken yet.
using HostStateQueue = ForceRing<DeserializedState>;

// Main-queue jobs of an instance run only while this is true; the instance clears it under the
// mutex before it goes away.
struct AliveFlag {
  std::mutex mutex;
  bool alive = true;
};

// The audio side of an instance: used by reset and by the render thread, which the host never
// runs at once.
struct AuAudio {
  explicit AuAudio(std::size_t param_count);

  EventList input_events;
  EventList output_events;
  EventList scratch_events;
  SysExAssembler assembler;
  RawBufferScratch scratch;
  AuBlockState block;
  double sample_rate = 44100.0;
  std::uint32_t max_block = 8192;
  bool prepared = false;
};

// The editor side of an instance (the host's main thread).
struct AuGui {
  IdleClock idle_clock;
  std::unique_ptr<Editor> editor;
  // 1 while the editor is in use; taken by compare-and-swap, never waited for.
  std::atomic<std::uint8_t> hold{0};
  std::function<std::unique_ptr<Editor>()> builder;
  // A size asked while the editor was held: width << 32 | height, 0 for none.
  std::atomic<std::uint64_t> pending_size{0};
  // -1 not known yet, 0 no editor, 1 an editor.
  std::atomic<std::int8_t> has_editor{-1};
  // The host view the editor is open in; null while it is closed.
  void* open_in = nullptr;
  // 1 while a close waits for the end of an editor call or of the hold.
  std::atomic<std::uint8_t> deferred_close{0};
};

// The framework's context of one Audio Unit instance: made by slot 1, passed to every other slot.
// Shared pieces are held by reference count, so that jobs and editors that outlive a call keep
// what they use.
struct alignas(128) AuInstance {
  AuInstance();
  ~AuInstance();

  const AuRuntimeBinding* binding = nullptr;

  SysExQueue sysex_free{kSysExBuffers};
  SysExQueue sysex_pending{kSysExBuffers};

  std::shared_ptr<const TaskSpawnerList> task_spawners;
  std::shared_ptr<AuAudio> audio;
  std::shared_ptr<AuGui> gui;
  std::shared_ptr<ParamNotifier> notifier;

  std::vector<ParamInfo> param_infos;
  std::uint32_t param_count = 0;
  std::uint64_t id_hash = 0;

  std::shared_ptr<PluginRuntime> runtime;
  std::shared_ptr<Params> params;
  std::shared_ptr<MeterStore> meters;
  std::shared_ptr<SnapshotSlot> snapshot;
  std::shared_ptr<AliveFlag> alive;
  std::shared_ptr<TransportSlot> transport;
  std::shared_ptr<HostStateQueue> host_state;

  // The runtime's legacy class-info keys (texts with a NUL byte left out).
  std::vector<std::string> legacy_keys;

  std::atomic<std::uint32_t> latency{0};
  std::atomic<std::uint32_t> tail{0};
  std::atomic<std::uint8_t> render_mode{0};  // 0 default, 1, 2 offline
  std::atomic<bool> notify_pending{false};

  std::string_view type_name() const { return binding->type_name; }
};

// Builds an instance over a fresh runtime (slot 1's body).
AuInstance* create_instance(const AuRuntimeBinding& binding);

// Tears an instance down in the order that keeps every thread off freed memory (slot 2's body).
// Inside an editor call of this thread it only marks the instance dead and stops its notifier;
// the rest waits for the end of the outermost call, which may still use the editor side.
void destroy_instance(AuInstance* instance);

}  // namespace varne::au
