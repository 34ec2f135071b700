#include "framework/au/au_instance.h"

#include <utility>

#include "framework/au/au_guard.h"
#include "framework/au/editor_call.h"
#include "framework/au/gui_hold.h"
#include "framework/au/host_notify.h"
#include "framework/au/param_notifier.h"
#include "framework/core/plugin_info.h"

namespace varne::au {

AuAudio::AuAudio(std::size_t param_count)
    : input_events(EventList::with_capacity(param_count + kExtraEvents)),
      output_events(EventList::with_capacity(param_count + kExtraEvents)),
      scratch_events(EventList::with_capacity(param_count + kExtraEvents)),
      assembler(SysExAssembler::with_capacity(kSysExAssemblerBytes)) {}

AuInstance::AuInstance() = default;
AuInstance::~AuInstance() = default;

AuInstance* create_instance(const AuRuntimeBinding& binding) {
  std::unique_ptr<PluginRuntime> made = binding.create();
  auto instance = std::make_unique<AuInstance>();
  instance->binding = &binding;

  std::shared_ptr<Params> params = made->params();
  instance->param_infos = params->param_infos();
  instance->param_count = static_cast<std::uint32_t>(params->count());
  instance->tail.store(binding.tail_samples ? binding.tail_samples(*made, 44100.0) : 0,
                       std::memory_order_relaxed);

  instance->params = std::move(params);
  instance->meters = made->meters();
  instance->snapshot = made->snapshot_slot();
  if (binding.task_spawners) instance->task_spawners = binding.task_spawners(*made);

  const PluginInfo info = made->info();
  instance->id_hash = state::shared_plugin_state_hash(info);
  instance->audio = std::make_shared<AuAudio>(instance->param_count);
  instance->audio->block = AuBlockState(instance->param_infos, info.split_granularity);
  instance->gui = std::make_shared<AuGui>();
  if (binding.editor_builder) instance->gui->builder = binding.editor_builder(*made);

  instance->alive = std::make_shared<AliveFlag>();
  instance->transport = std::make_shared<TransportSlot>();
  instance->host_state = std::make_shared<HostStateQueue>(1);
  for (std::size_t i = 0; i < kSysExBuffers; ++i) {
    instance->sysex_free.push(std::make_unique<SysExInput>());
  }
  for (std::string_view key : info.legacy_state_keys) {
    if (key.find('\0') == std::string_view::npos) instance->legacy_keys.emplace_back(key);
  }
  instance->runtime = std::move(made);
  // Without its thread the host just hears nothing of the plug-in's own changes.
  const HostNotify& notify = host_notify();
  instance->notifier =
      ParamNotifier::spawn(instance.get(), NotifierSink{notify.set_param, notify.latency_changed});
  return instance.release();
}

namespace {

void free_instance(AuInstance* instance) {
  // An editor still open goes with its instance; its view keeps only an empty surface.
  if (instance->gui->open_in != nullptr) {
    run_extern_callback("au", "gui_close", instance->type_name(),
                        [instance] { au_close_editor(*instance->gui); });
  }
  // The notifier thread may be inside a host call that sets a parameter of this instance: it is
  // stopped and joined before the runtime and the parameters go.
  instance->notifier.reset();
  instance->runtime.reset();
  instance->params.reset();
  instance->meters.reset();
  instance->snapshot.reset();
  instance->task_spawners.reset();
  instance->gui->builder = nullptr;
  instance->param_infos.clear();
  instance->audio.reset();
  instance->gui->editor.reset();
  instance->gui.reset();
  instance->alive.reset();
  instance->transport.reset();
  instance->host_state.reset();
  delete instance;  // the queues free the buffers left in them
}

}  // namespace

void destroy_instance(AuInstance* instance) {
  if (instance == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(instance->alive->mutex);
    instance->alive->alive = false;
  }
  if (!EditorCall::inside()) {
    free_instance(instance);
    return;
  }
  // The host let go of the instance from inside a call the editor is running, which still uses
  // the editor, its view and this context: the notifier, which calls the host, stops now.
  instance->notifier.reset();
  EditorCall::after_outermost([instance] { free_instance(instance); });
}

}  // namespace varne::au
