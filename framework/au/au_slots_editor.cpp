#include "framework/au/au_guard.h"
#include "framework/au/au_slots.h"
#include "framework/au/editor_call.h"
#include "framework/au/editor_context.h"
#include "framework/au/gui_hold.h"
#include "framework/au/main_jobs.h"
#include "framework/au/view_shell.h"
#include "framework/ui/fit_size.h"

namespace varne::au {

// The editor's slots, on the host's main thread (slot 16 may be asked from anywhere). The hold
// keeps them from overlapping one another, the editor's own resize requests and state notices;
// whoever finds it taken answers a neutral value.

namespace {

constexpr std::string_view kEditorTag = "au";

AuInstance* gui_instance(void* ctx) { return static_cast<AuInstance*>(ctx); }

// The editor, built once by the instance's builder; null when the plug-in has none.
Editor* built_editor(AuInstance& instance) {
  AuGui& gui = *instance.gui;
  if (gui.has_editor.load() < 0) {
    if (gui.builder) gui.editor = gui.builder();
    gui.has_editor.store(gui.editor ? 1 : 0);
  }
  return gui.editor.get();
}

void apply_size(Editor& editor, std::uint64_t packed) {
  editor.set_size(static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed));
}

}  // namespace

std::int32_t cb_gui_has_editor(void* ctx) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr) return 0;
  return run_extern_callback_with<std::int32_t>(kEditorTag, "gui_has_editor",
                                                instance->type_name(), 0, [&] {
    // Off the main thread only the cache answers: true unless known to have none.
    if (!is_main_thread()) return std::int32_t{instance->gui->has_editor.load() != 0};
    GuiHold hold = GuiHold::try_take(*instance);
    if (!hold) return std::int32_t{0};
    return std::int32_t{built_editor(*instance) != nullptr};
  });
}

void cb_gui_get_size(void* ctx, std::uint32_t* width, std::uint32_t* height) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr) return;
  run_extern_callback(kEditorTag, "gui_get_size", instance->type_name(), [&] {
    AuGui& gui = *instance->gui;
    GuiHold hold = GuiHold::try_take(*instance);
    if (!hold) {
      // A size the editor asked while held is what it will have: report it, keep it pending.
      std::uint64_t pending = gui.pending_size.load();
      if (pending != 0) {
        *width = static_cast<std::uint32_t>(pending >> 32);
        *height = static_cast<std::uint32_t>(pending);
      }
      return;
    }
    Editor* editor = built_editor(*instance);
    std::uint64_t pending = gui.pending_size.exchange(0);
    if (editor == nullptr) return;
    if (pending != 0) apply_size(*editor, pending);
    auto [w, h] = editor->size();
    *width = w;
    *height = h;
  });
}

void cb_gui_open(void* ctx, void* parent) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr) return;
  run_extern_callback(kEditorTag, "gui_open", instance->type_name(), [&] {
    // Taken without looking: the host's open must not be refused.
    GuiHold hold = GuiHold::force(*instance);
    AuGui& gui = *instance->gui;
    gui.deferred_close.store(0);
    Editor* editor = gui.editor.get();
    if (editor == nullptr) return;
    // An editor open in another container is closed first: opening again would only forget
    // its earlier view.
    au_close_editor(gui);
    gui.idle_clock.start();
    editor->open(shell_parent_for_view(parent), make_editor_context(*instance));
    gui.open_in = parent;
    // The view's surface goes with the view: the editor closes first, unless it has moved on to
    // another view of this instance, or the instance is gone (it closed the editor then).
    on_view_surface_release(parent, [instance, parent, alive = instance->alive] {
      {
        std::lock_guard lock(alive->mutex);
        if (!alive->alive || instance->gui->open_in != parent) return;
      }
      // Without the lock: the editor may ask for it again while it closes.
      au_close_editor_when_free(*instance);
    });
  });
}

void cb_gui_close(void* ctx) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr) return;
  run_extern_callback(kEditorTag, "gui_close", instance->type_name(), [&] {
    GuiHold hold = GuiHold::try_take(*instance);
    if (!hold && !EditorCall::inside()) {
      // Held on another thread: the holder hands the close on when it lets go.
      instance->gui->deferred_close.store(1);
      return;
    }
    // Taken here, or held by a call of this thread: closes once that call is over.
    au_close_editor_when_free(*instance);
  });
}

std::int32_t cb_gui_can_resize(void* ctx) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr) return 0;
  return run_extern_callback_with<std::int32_t>(kEditorTag, "gui_can_resize",
                                                instance->type_name(), 0, [&] {
    GuiHold hold = GuiHold::try_take(*instance);
    if (!hold) return std::int32_t{0};
    Editor* editor = instance->gui->editor.get();
    return std::int32_t{editor != nullptr && editor->can_resize()};
  });
}

void cb_gui_set_size(void* ctx, std::uint32_t width, std::uint32_t height) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr || width == 0 || height == 0) return;
  run_extern_callback(kEditorTag, "gui_set_size", instance->type_name(), [&] {
    GuiHold hold = GuiHold::try_take(*instance);
    if (!hold) return;
    Editor* editor = instance->gui->editor.get();
    if (editor == nullptr || !editor->can_resize()) return;
    auto [w, h] = editor::fit_logical_size(width, height, *editor);
    editor->set_size(w, h);
  });
}

void cb_gui_idle(void* ctx) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr) return;
  run_extern_callback(kEditorTag, "gui_idle", instance->type_name(), [&] {
    GuiHold hold = GuiHold::try_take(*instance);
    if (!hold) return;
    AuGui& gui = *instance->gui;
    std::optional<std::chrono::nanoseconds> since = gui.idle_clock.tick();
    if (since && gui.editor) gui.editor->idle(*since);
  });
}

std::int32_t cb_gui_has_aspect_lock(void* ctx) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr) return 1;
  return run_extern_callback_with<std::int32_t>(kEditorTag, "gui_has_aspect_lock",
                                                instance->type_name(), 1, [&] {
    GuiHold hold = GuiHold::try_take(*instance);
    if (!hold) return std::int32_t{1};
    Editor* editor = instance->gui->editor.get();
    return std::int32_t{editor == nullptr || editor->aspect_ratio().has_value()};
  });
}

std::int32_t cb_gui_wants_idle(void* ctx) noexcept {
  AuInstance* instance = gui_instance(ctx);
  if (instance == nullptr) return 1;
  return run_extern_callback_with<std::int32_t>(kEditorTag, "gui_wants_idle",
                                                instance->type_name(), 1, [&] {
    GuiHold hold = GuiHold::try_take(*instance);
    if (!hold) return std::int32_t{1};
    Editor* editor = instance->gui->editor.get();
    return std::int32_t{editor == nullptr || editor->wants_idle()};
  });
}

}  // namespace varne::au
