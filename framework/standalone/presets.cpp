/*
 * Lists, loads and saves the plug-in's presets, for a printed list as well as for the menu behind
 * PresetController. Loading resolves a selector in a preset library, reads the preset and puts its
 * state into the runtime; saving copies the state out under the runtime lock and writes the file
 * after releasing it. The library is built anew for each operation. Between operations the
 * controller remembers only the URI of the current preset, which moves on only when a load or save
 * has succeeded.
 */
#include "framework/standalone/presets.h"

#include <utf8.h>

#include <iostream>
#include <system_error>
#include <utility>
#include <variant>

#include "framework/core/fnv1a.h"
#include "framework/core/mint_uuid.h"
#include "framework/core/preset_file.h"
#include "framework/core/preset_paths.h"
#include "framework/core/safe_filename.h"
#include "framework/core/state_envelope.h"
#include "framework/standalone/debug_quote.h"
#include "framework/standalone/verbose.h"
#include "framework/utils/replace_file.h"

namespace dobrix::varne_standalone::presets {

namespace fs = std::filesystem;

namespace {

// The error-code overload makes a missing or unreadable path count as no folder instead of
// throwing.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The text left-aligned in `width` characters (code points, as the user sees them); longer texts
// are kept whole.
std::string padded(std::string_view text, std::size_t width) {
  std::size_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é" is the bytes C3 A9
  // and counts as one character, so a width of 3 adds two spaces.
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  std::string out(text);
  if (chars < width) out.append(width - chars, ' ');
  return out;
}

// Both the library and the envelope that save_with_dialog writes take their plug-in id from here,
// so the two agree.
std::uint64_t id_hash(const varne::PluginInfo& info) { return varne::fnv1a64(info.bundle_id); }

// The ids and values are parallel arrays, paired by position; there must be a value for each id.
std::vector<std::pair<std::uint32_t, double>> value_pairs(const varne::ParamValues& values) {
  std::vector<std::pair<std::uint32_t, double>> pairs;
  pairs.reserve(values.ids.size());
  for (std::size_t i = 0; i < values.ids.size(); ++i)
    pairs.emplace_back(values.ids[i], values.values[i]);
  return pairs;
}

}  // namespace

varne::PresetStore store(const varne::PluginInfo& info, const std::optional<fs::path>& dir) {
  varne::PresetStore library(std::string(info.vendor), std::string(info.name), id_hash(info));
  // A given folder that does not exist is passed over without a message, and the installed presets
  // are used. With neither, the library has no factory root.
  library.factory_root = dir && is_folder(*dir) ? dir : installed_factory_root();
  return library;
}

// For /opt/synth/bin/synth this tries /opt/synth/Resources/Presets first, then
// /opt/synth/bin/synth.presets. The stem drops the program's last extension, so synth.bin also
// looks for synth.presets.
std::optional<fs::path> factory_root_beside(const fs::path& program) {
  const fs::path folder = program.parent_path();
  if (fs::path bundled = folder.parent_path() / "Resources" / "Presets"; is_folder(bundled)) {
    return bundled;
  }
  if (fs::path beside = folder / (program.stem().string() + ".presets"); is_folder(beside)) {
    return beside;
  }
  return std::nullopt;
}

std::optional<fs::path> installed_factory_root() {
  std::error_code ec;
  // On Linux this link names the running executable whatever the working directory or the command
  // line says. Where it cannot be read, there is simply no installed root.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return std::nullopt;
  return factory_root_beside(program);
}

std::string_view kind_label(varne::PresetKind kind) {
  switch (kind) {
    case varne::PresetKind::Factory:
      return "factory";
    case varne::PresetKind::User:
      return "user";
    case varne::PresetKind::Pack:
      return "pack";
  }
  // Reached only by a value outside the three named kinds.
  return "user";
}

// The presets go to stdout and the messages to stderr, so piped output holds nothing but the list.
void print_list(const varne::PluginInfo& info, const std::optional<fs::path>& dir) {
  const varne::PresetStore library = store(info, dir);
  const std::vector<varne::PresetRef> refs = library.enumerate();
  if (refs.empty()) {
    std::cerr << "no presets for " << info.name << '\n';
    if (library.user_root) {
      std::cerr << "(user presets would live in " << library.user_root->string() << ")\n";
    }
    return;
  }
  for (const varne::PresetRef& ref : refs) {
    std::cout << padded(kind_label(ref.kind), 8) << ' ' << padded(ref.category.value_or("-"), 14)
              << ' ' << ref.name << '\n';
  }
}

// The preset is found and fully read before the runtime is touched, so a false return leaves the
// plug-in's state as it was. The caller must have the runtime to itself for the whole call:
// load_selected holds the lock for that.
bool apply_selected(const varne::PresetStore& library, varne::PluginRuntime& runtime,
                    std::string_view selector) {
  const std::optional<varne::PresetRef> ref = library.find(selector);
  if (!ref) {
    std::cerr << "no preset matching " << debug_quoted(selector) << '\n';
    return false;
  }
  auto loaded = library.load(ref->uri);
  if (const auto* error = std::get_if<varne::PresetError>(&loaded)) {
    std::cerr << "failed to load preset " << debug_quoted(ref->name) << ": " << error->display()
              << '\n';
    return false;
  }
  const varne::DeserializedState& state = std::get<varne::DeserializedState>(loaded);
  // Values go in twice around the persist blob: the blob may reset values, and the preset's
  // values must win with the smoothers at rest.
  varne::Params& params = *runtime.params();
  params.restore_values(state.params);
  params.load_persist(state.persist);
  params.snap_smoothers();
  params.restore_values(state.params);
  params.snap_smoothers();
  if (state.custom) (void)runtime.load_state(*state.custom);  // the values are set already
  runtime.finish_restore();
  if (cli::is_verbose()) {
    std::cerr << "loaded preset " << debug_quoted(ref->name) << " (" << kind_label(ref->kind)
              << ")\n";
  }
  return true;
}

// Takes no lock, so it must run while nothing else is using the runtime.
bool apply_on_launch(const std::optional<fs::path>& dir, varne::PluginRuntime& runtime,
                     std::string_view selector) {
  return apply_selected(store(runtime.info(), dir), runtime, selector);
}

// The preset's name comes from the file name: "Warm Pad.varnepreset" is saved as "Warm Pad". That
// name is returned so the caller can look the preset up in the library.
std::optional<std::string> write_preset_at(const fs::path& path,
                                           std::span<const std::uint8_t> envelope) {
  // A name that is not UTF-8 would make the file unreadable to the library: its bytes become
  // U+FFFD, so the preset reported as saved is also listed.
  std::string name = utf8::replace_invalid(path.stem().string());
  if (name.empty()) name = "Preset";
  varne::PresetMeta meta;
  // Minted for each write, so saving over an existing file gives it a new identity.
  meta.uuid = varne::mint_uuid();
  meta.name = name;
  const std::vector<std::uint8_t> bytes = varne::write_preset_file(meta, envelope);
  const varne::WriteResult written =
      varne::replace_file(path, bytes, varne::FileMode::keep_or(0644));
  if (!written.written()) {
    std::cerr << "failed to write " << path.string() << ": " << written.error.message() << '\n';
    return std::nullopt;
  }
  // Here the file is in place; a folder that could not be flushed is reported, but the save still
  // counts.
  if (written.done()) {
    std::cerr << "Saved preset: " << path.string() << '\n';
  } else {
    std::cerr << "saved " << path.string()
              << ", but could not flush its folder: " << written.error.message() << '\n';
  }
  return name;
}

std::shared_ptr<PresetController> PresetController::create(
    std::shared_ptr<RuntimeLock> runtime, std::optional<fs::path> presets_dir,
    std::shared_ptr<varne::SaveDialog> dialog) {
  std::shared_ptr<PresetController> controller(new PresetController);
  // Must come before the runtime pointer is moved away, and before the user folder and id hash,
  // which are both derived from info_. If the lock fails, info_ keeps its default value.
  if (auto guard = runtime->lock()) controller->info_ = (*guard)->info();
  controller->runtime_ = std::move(runtime);
  controller->presets_dir_ = std::move(presets_dir);
  controller->dialog_ = std::move(dialog);
  controller->user_root_ =
      varne::user_preset_root(controller->info_.vendor, controller->info_.name, std::nullopt);
  controller->id_hash_ = id_hash(controller->info_);
  return controller;
}

std::vector<PresetMenuEntry> PresetController::list_entries() const {
  std::vector<PresetMenuEntry> entries;
  for (varne::PresetRef& ref : store(info_, presets_dir_).enumerate()) {
    PresetMenuEntry entry;
    // Built before the moves below, which take the name and category out of ref. Category "Bass"
    // and name "Deep" give "Bass / Deep".
    entry.label = ref.category ? *ref.category + " / " + ref.name : ref.name;
    entry.uri = std::move(ref.uri);
    entry.name = std::move(ref.name);
    entry.category = std::move(ref.category);
    entry.editable = ref.kind == varne::PresetKind::User;
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool PresetController::load_selected(std::string_view selector) {
  // Made before the lock is taken, so looking for the preset folders adds nothing to the time the
  // runtime is held.
  const varne::PresetStore library = store(info_, presets_dir_);
  auto guard = runtime_->lock();
  if (!guard) {
    std::cerr << "could not lock plugin to load preset\n";
    return false;
  }
  return apply_selected(library, **guard, selector);
}

// Labels can repeat, and the first match wins; it is then loaded by its URI. The search ends there
// even if that load fails, and the current preset stays as it was.
void PresetController::load_by_label(std::string_view label) {
  for (const PresetMenuEntry& entry : list_entries()) {
    if (entry.label != label) continue;
    if (load_selected(entry.uri)) current_uri_ = entry.uri;
    return;
  }
}

void PresetController::step(std::int32_t direction) {
  const std::vector<PresetMenuEntry> entries = list_entries();
  if (entries.empty()) return;
  const auto count = std::int64_t(entries.size());
  // Used when no preset is current, or the current one is no longer listed: stepping back starts
  // at the last entry, otherwise at the first.
  std::int64_t target = direction < 0 ? count - 1 : 0;
  if (current_uri_) {
    for (std::int64_t i = 0; i < count; ++i) {
      if (entries[std::size_t(i)].uri == *current_uri_) {
        // The remainder takes the sign of its left side, hence the added count. With 5 entries,
        // stepping back from 0 gives -1, then 4; stepping on from 4 gives 5, then 0. The
        // arithmetic is signed because an unsigned index would wrap below zero.
        target = ((i + direction) % count + count) % count;
        break;
      }
    }
  }
  const std::string& uri = entries[std::size_t(target)].uri;
  if (load_selected(uri)) current_uri_ = uri;
}

// Checks the list afresh, so a current preset that has since gone gives none, as does one that is
// not the user's.
std::optional<std::string> PresetController::current_editable() const {
  if (!current_uri_) return std::nullopt;
  for (const PresetMenuEntry& entry : list_entries()) {
    if (entry.uri == *current_uri_ && entry.editable) return entry.name;
  }
  return std::nullopt;
}

// Asks the same question as save: a file name in the title means saving goes straight to the
// library, and none means the dialog opens.
std::string PresetController::save_menu_title() const {
  const std::optional<std::string> name = current_editable();
  if (!name) return "Save Preset";
  return "Save Preset (" + varne::safe_filename(*name) + ".varnepreset)";
}

void PresetController::save() {
  const std::optional<std::string> name = current_editable();
  if (!name) {
    save_as();
    return;
  }
  varne::PresetMeta meta;
  meta.name = *name;
  // The category is carried over so that saving again does not lose it. current_uri_ is certainly
  // set here, since current_editable returned a name.
  for (const PresetMenuEntry& entry : list_entries()) {
    if (entry.uri == *current_uri_) {
      meta.category = entry.category.value_or("");
      break;
    }
  }
  if (std::optional<std::string> uri = save_to_library(std::move(meta)))
    current_uri_ = std::move(uri);
}

// A cancelled dialog, or a file saved outside the library, leaves the current preset unchanged.
void PresetController::save_as() {
  if (std::optional<std::string> uri = save_with_dialog()) current_uri_ = std::move(uri);
}

std::optional<std::string> PresetController::save_to_library(varne::PresetMeta meta) {
  // The presets folder would only set the factory root, so it is not passed for a save.
  const varne::PresetStore library = store(info_, std::nullopt);
  std::vector<std::pair<std::uint32_t, double>> values;
  std::vector<std::uint8_t> custom;
  {
    // Values and custom state are copied under one lock, so they belong to the same moment; the
    // file is written after the lock is released.
    auto guard = runtime_->lock();
    if (!guard) return std::nullopt;
    values = value_pairs((*guard)->params()->collect_values());
    custom = varne::read_custom_state_offthread(**guard);
  }
  auto saved = library.save(std::move(meta), values, custom);
  if (const auto* error = std::get_if<varne::PresetError>(&saved)) {
    std::cerr << "failed to save preset: " << error->display() << '\n';
    return std::nullopt;
  }
  const auto& [ref, unflushed] = std::get<varne::SavedPreset>(saved);
  if (unflushed) {
    std::cerr << "saved preset " << debug_quoted(ref.name)
              << ", but could not flush its folder: " << unflushed.message() << '\n';
  }
  if (cli::is_verbose()) {
    std::cerr << "saved preset " << debug_quoted(ref.name) << " -> " << ref.path.string() << '\n';
  }
  return ref.uri;
}

// The state is captured before the dialog opens, so changes made while the user is choosing a file
// are not in it.
std::optional<std::string> PresetController::save_with_dialog() {
  std::vector<std::uint8_t> envelope;
  {
    auto guard = runtime_->lock();
    if (!guard) return std::nullopt;
    const varne::ParamValues values = (*guard)->params()->collect_values();
    const std::vector<std::uint8_t> custom = varne::read_custom_state_offthread(**guard);
    envelope = varne::serialize_state(id_hash_, values.ids, values.values, custom, {});
  }  // the dialog is modal: the audio must not wait for the user
  varne::SaveRequest request{
      .title = "Save preset for " + std::string(info_.name),
      .filter_name = "varne preset",
      .extension = "varnepreset",
      .proposed_name = "Preset.varnepreset",
      .start_folder = std::nullopt,
  };
  if (user_root_) {
    std::error_code ec;
    // Gives the dialog a folder to start in before the first preset has been saved. A failure is
    // ignored and the folder is still proposed.
    fs::create_directories(*user_root_, ec);
    request.start_folder = user_root_;
  }
  const std::optional<fs::path> path = dialog_->ask_save(request);
  if (!path) return std::nullopt;
  const std::optional<std::string> name = write_preset_at(*path, envelope);
  if (!name) return std::nullopt;
  // The file is already written; this only decides whether it becomes the current preset. The name
  // may match nothing, or a preset of another kind, and then none is returned.
  const std::optional<varne::PresetRef> ref = store(info_, std::nullopt).find(*name);
  if (ref && ref->kind == varne::PresetKind::User) return ref->uri;
  return std::nullopt;
}

}  // namespace dobrix::varne_standalone::presets
