/*
 * Loads and saves kits, sounds and WAV files on detached threads, so that the caller waits neither
 * for the disk nor for an open dialog. Requests that show a dialog go through gated(), which
 * claims BUSY and passes the work to defer(), whose thread clears the flag at its end; dropped and
 * confirmed WAV loads go through ungated() and leave BUSY alone. On both routes the work returns
 * one FileOutcome, which is published to the mailbox for take_outcome() to collect. The work owns
 * copies of its inputs, since the request function may return before it runs.
 */
#include "instrument/ui/files/file_work.h"

#include <atomic>
#include <new>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "framework/utils/regular_file.h"
#include "framework/utils/replace_file.h"
#include "framework/utils/thread_name.h"
#include "framework/utils/unicode_text.h"
#include "instrument/core/file_slug.h"
#include "instrument/core/lossy_utf8.h"
#include "instrument/core/sample_files.h"
#include "instrument/core/wav.h"
#include "instrument/core/write_report.h"
#include "instrument/ui/files/sample_export.h"
#include "instrument/ui/files/wav_intake.h"

namespace dobrix::files {
namespace {

// Kits hold up to 24 samples by reference, sounds 4; the samples are read on their own.
constexpr std::size_t kKitReadLimit = 256 * varne::kMiB;

// Read by start_thread() on each start, for gated and ungated work alike; it stays set until it is
// stored false again.
std::atomic<bool> g_thread_start_fault{false};

// Clears BUSY on every way out of a dialog-driven worker.
struct BusyRelease {
  // Copying is barred because each copy's destructor would clear BUSY once more, possibly after
  // another request had claimed it.
  BusyRelease() = default;
  BusyRelease(const BusyRelease&) = delete;
  BusyRelease& operator=(const BusyRelease&) = delete;
  ~BusyRelease() { BUSY.store(false, std::memory_order_release); }
};

// The thread is never joined, so the body must own everything it uses and must let no exception
// out, which would end the process. Both callers therefore catch everything inside the body. The
// test fault throws the same exception type as a real failed start, so it takes the callers'
// ordinary failure path.
void start_thread(std::function<void()> body) {
  if (g_thread_start_fault.load()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  std::thread(std::move(body)).detach();
}

// A dialog-driven request: copies first, then claims the gate, then hands the work to a worker.
void gated(const MailboxHandle& mailbox, std::function<FileOutcome(Dialogs&)> work) {
  std::shared_ptr<Dialogs> shown = dialogs();
  MailboxHandle box = mailbox;
  // The exchange tests and claims in one atomic step, so two requests cannot both find the flag
  // clear. Whoever gets true back did not claim it and must leave it set for the worker that did.
  if (BUSY.exchange(true)) return;
  defer([box = std::move(box), shown = std::move(shown), work = std::move(work)] {
    box->publish(work(*shown));
  });
}

// A WAV load without a dialog, outside the gate.
void ungated(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
             std::function<FileOutcome()> work) {
  try {
    start_thread([box = mailbox, work = std::move(work)] {
      varne::set_thread_name("dobrix-wav-load");
      try {
        box->publish(work());
      } catch (...) {
        // Failed part-way: nothing is posted.
      }
    });
  } catch (const std::system_error&) {
    // The worker's closure took a copy of the handle, so the caller's own is still valid for
    // posting the failure from this thread.
    mailbox->publish({FileOutcome::WavFailed{slot, osc}});
  } catch (const std::bad_alloc&) {
    mailbox->publish({FileOutcome::WavFailed{slot, osc}});
  }
}

// A view into the buffer, not a copy: the bytes must outlive whatever parses the text.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The answer for a cancelled dialog and also for a document that cannot be read or parsed; the
// outcome does not tell these apart.
FileOutcome nothing() { return {FileOutcome::Nothing{}}; }

// Writes the document once all its samples are in place, and their folder entries on the disk,
// so that after a power cut the document never names a sample file that is not there. On any
// failure before the document has its name the old document stays whole, the sample files this
// save created go again, and the user is told which file could not be written. Once it has its
// name the save took place, and its samples stay whatever the flush after gives.
FileOutcome save_document(const std::filesystem::path& path, Exported exported,
                          FileOutcome::Nothing::Saved saved) {
  std::error_code error = exported.error;
  // Names the file to blame. An export error brings its own; otherwise the document is assumed,
  // which is right for the replace step, and only a failed folder flush changes it.
  std::filesystem::path failed = error ? exported.failed : path;
  if (!error) {
    // A bare name such as "kit.json" has an empty parent path, so the current folder is flushed
    // instead. If that fails, `failed` becomes empty and the fallback further down puts "kit.json"
    // back.
    error = varne::sync_folder(path.has_parent_path() ? path.parent_path() : ".");
    if (error) failed = path.parent_path();
  }
  if (!error) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(exported.json.data());
    const varne::WriteResult written = varne::replace_file(
        path, std::span(data, exported.json.size()), varne::FileMode::keep_or(0644));
    // written() can hold while done() does not: the document has its name but the flush after it
    // failed. That is still a save, so this returns before the clean-up below, which would delete
    // samples the new document refers to.
    if (written.written()) {
      report_write(written, path.native());
      FileOutcome::Nothing done{saved, path, std::nullopt};
      if (!written.done()) done.unflushed = written.error.message();
      return {std::move(done)};
    }
    error = written.error;
  }
  // Reached only when the document did not get its name. Removal errors are dropped so that
  // `error` still gives the first cause to the user.
  for (const std::filesystem::path& created : exported.created) {
    std::error_code ignored;
    std::filesystem::remove(created, ignored);
  }
  if (failed.empty()) failed = path;
  report_write(varne::WriteResult::failed(error), failed.native());
  // Only the last path component is shown: a failed flush of the folder "/music/kits" is reported
  // as "kits".
  return {FileOutcome::SaveFailed{lossy_utf8(failed.filename().native()), error.message()}};
}

std::optional<std::filesystem::path> ask_wav(Dialogs& shown, const std::optional<std::filesystem::path>& start,
                                             const std::string& subject) {
  return open_dialog(shown, "load WAV", "WAV audio", {"wav"}, start, subject);
}

}  // namespace

std::optional<FileOutcome> take_outcome(FileMailbox& mailbox) {
  // The lock is held until the function returns, so looking at the front and removing it are one
  // step for the workers that append.
  auto queue = mailbox.outcomes.lock();
  if (!queue || queue->empty()) return std::nullopt;
  FileOutcome outcome = std::move(queue->front());
  queue->pop_front();
  return outcome;
}

void defer(std::function<void()> work) {
  try {
    start_thread([work = std::move(work)] {
      // Constructed before anything that can fail and destroyed after work() has returned, so a
      // gated request's outcome is already in the mailbox when the gate opens.
      BusyRelease release;
      varne::set_thread_name("dobrix-file");
      try {
        work();
      } catch (...) {
        // Failed part-way: nothing is posted, and the gate opens again.
      }
    });
  } catch (const std::system_error&) {
    // The body never ran, so no BusyRelease exists to clear the flag. Without this store, every
    // later dialog request would be dropped.
    BUSY.store(false, std::memory_order_release);
  } catch (const std::bad_alloc&) {
    BUSY.store(false, std::memory_order_release);
  }
}

std::optional<std::filesystem::path> open_dialog(Dialogs& dialogs, const std::string& title,
                                                 const std::string& filter_name,
                                                 const std::vector<std::string>& extensions,
                                                 const std::optional<std::filesystem::path>& start,
                                                 const std::string& subject) {
  DialogAsk ask;
  ask.title = subject.empty() ? title : title + ": " + subject;
  ask.filter_name = filter_name;
  ask.extensions = extensions;
  ask.start_folder = start;
  return dialogs.open(ask);
}

std::optional<std::vector<std::uint8_t>> read_source(const WavSource& source) {
  if (const auto* path = std::get_if<std::filesystem::path>(&source))
    return varne::read_regular_file(*path, kWavFileLimit);
  const WavBytes& bytes = std::get<WavBytes>(source);
  // The in-memory alternative can be a null handle, which counts as a read error.
  if (!bytes) return std::nullopt;
  return *bytes;
}

std::optional<varne::FileIdentity> source_identity(const WavSource& source) {
  if (const auto* path = std::get_if<std::filesystem::path>(&source)) return varne::file_identity(*path);
  return std::nullopt;
}

void request_load_kit(const MailboxHandle& mailbox) {
  gated(mailbox, [](Dialogs& shown) {
    auto path = open_dialog(shown, "load kit", "dobrix kit", {"json"}, std::nullopt, "");
    if (!path) return nothing();
    auto bytes = varne::read_regular_file(*path, kKitReadLimit);
    if (!bytes) return nothing();
    std::optional<Patch> patch = Patch::from_json(as_text(*bytes));
    if (!patch) return nothing();
    // Kit files refer to their samples instead of containing them, so the samples are read here,
    // on the worker, with the document's folder to start from. The editor then receives a kit that
    // needs no more disk work.
    patch->adopt_samples(path->parent_path());
    return FileOutcome{FileOutcome::Kit{std::move(*patch)}};
  });
}

void request_save_kit(const MailboxHandle& mailbox, const Patch& kit) {
  // The kit is captured by value when the request is made, so edits made while the dialog is open
  // do not reach the file.
  gated(mailbox, [kit](Dialogs& shown) {
    auto path = shown.save({"save kit", "dobrix kit", {"json"}, std::nullopt, "new-kit-dbk.json"});
    if (!path) return nothing();
    // The export is an argument, so it has finished, successfully or not, before save_document()
    // begins. Its result carries the JSON, any error and the list of created files.
    return save_document(*path, export_kit(kit, *path), FileOutcome::Nothing::Saved::Kit);
  });
}

void request_load_sound(const MailboxHandle& mailbox, std::size_t slot) {
  gated(mailbox, [slot](Dialogs& shown) {
    auto path = open_dialog(shown, "load sound", "dobrix sound", {"json"}, std::nullopt, "");
    if (!path) return nothing();
    auto bytes = varne::read_regular_file(*path, varne::kDocumentFileLimit);
    if (!bytes) return nothing();
    std::optional<Sound> sound = Sound::from_json(as_text(*bytes));
    if (!sound) return nothing();
    sound->adopt_samples(path->parent_path());
    // The slot is the one given with the request, so the sound goes to that pad whatever is
    // selected by the time the dialog closes.
    return FileOutcome{FileOutcome::Sound{std::move(*sound), slot}};
  });
}

void request_save_sound(const MailboxHandle& mailbox, std::size_t slot, const Sound& sound) {
  // As with kits, the sound is a copy from the moment of the request. The slot is passed on to the
  // export.
  gated(mailbox, [slot, sound](Dialogs& shown) {
    auto path = shown.save({"save sound", "dobrix sound", {"json"}, std::nullopt,
                            sound_file_name(sound.name.as_str())});
    if (!path) return nothing();
    return save_document(*path, export_sound(sound, *path, slot),
                         FileOutcome::Nothing::Saved::Sound);
  });
}

void request_load_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc) {
  gated(mailbox, [slot, osc](Dialogs& shown) {
    auto path = ask_wav(shown, std::nullopt, "");
    if (!path) return nothing();
    return consider_wav(slot, osc, chosen_wav_name(*path), *path);
  });
}

void request_locate_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
                        const std::string& name, const std::string& stored_path) {
  gated(mailbox, [slot, osc, name, stored_path](Dialogs& shown) {
    const std::filesystem::path stored(stored_path);
    // The stored path only guides the user, through the starting folder and the subject in the
    // title. The file that gets loaded is the one chosen in the dialog.
    auto path = open_dialog(shown, "locate WAV", "WAV audio", {"wav"}, deepest_dir(stored),
                            wav_hint(name, stored));
    if (!path) return nothing();
    return consider_wav(slot, osc, chosen_wav_name(*path), *path);
  });
}

void request_store_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
                       std::shared_ptr<const Sample> sample, std::uint64_t id) {
  gated(mailbox, [slot, osc, sample, id](Dialogs& shown) {
    // A cancel or a null sample gives StoreFailed here, not Nothing, so that the editor gets an
    // answer bearing the id it is waiting for.
    const FileOutcome failed{FileOutcome::StoreFailed{id}};
    if (!sample) return failed;
    auto path = shown.save({"save WAV", "WAV audio", {"wav"}, std::nullopt, wav_hint(sample->name, {})});
    if (!path) return failed;
    const std::vector<std::uint8_t> bytes = encode_wav(*sample);
    const varne::WriteResult written =
        varne::replace_file(*path, bytes, varne::FileMode::keep_or(0644));
    // A file that is in place but whose later flush failed still counts as stored; report_write()
    // is given the result either way.
    if (!written.written()) return failed;
    report_write(written, path->native());
    std::string name = path->filename().string();
    // The sample takes the file's name only if that is valid UTF-8 and not empty; otherwise it
    // keeps its old one. The path, by contrast, is converted with losses where needed.
    if (name.empty() || !varne::is_valid_utf8(name)) name = sample->name;
    // The shared sample is const and may be in use elsewhere, so the new name and path go into a
    // new object with the same rate and frames.
    auto stored = std::make_shared<const Sample>(std::move(name), lossy_utf8(path->native()),
                                                 sample->rate, sample->frames);
    return FileOutcome{FileOutcome::WavStored{std::move(stored), slot, osc, id}};
  });
}

void request_pick_folder(const MailboxHandle& mailbox) {
  gated(mailbox, [](Dialogs& shown) {
    auto path = shown.folder({"add custom folder", "", {}, std::nullopt, ""});
    if (!path) return nothing();
    return FileOutcome{FileOutcome::PresetFolder{*path}};
  });
}

// Shows the same dialog as request_pick_folder(); only the outcome's type, KitFolder instead of
// PresetFolder, tells the answers apart.
void request_pick_kit_folder(const MailboxHandle& mailbox) {
  gated(mailbox, [](Dialogs& shown) {
    auto path = shown.folder({"add custom folder", "", {}, std::nullopt, ""});
    if (!path) return nothing();
    return FileOutcome{FileOutcome::KitFolder{*path}};
  });
}

void request_dropped_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
                         std::string name, WavSource source) {
  // Takes the same consider_wav() step as a file chosen in a dialog, but the source may also be
  // bytes in memory.
  ungated(mailbox, slot, osc, [slot, osc, name, source] {
    return consider_wav(slot, osc, name, source);
  });
}

void request_confirmed_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
                           std::string name, WavSource source, std::uint64_t id) {
  ungated(mailbox, slot, osc, [slot, osc, name, source, id] {
    // Taken before the read on purpose. Were the order reversed, a file replaced between the two
    // steps would lend its new identity to samples decoded from the old bytes.
    const std::optional<varne::FileIdentity> identity = source_identity(source);
    std::optional<std::vector<std::uint8_t>> bytes = read_source(source);
    if (!bytes) return FileOutcome{FileOutcome::WavFailed{slot, osc}};
    std::optional<std::filesystem::path> path;
    if (const auto* p = std::get_if<std::filesystem::path>(&source)) path = *p;
    // Calls loaded_wav() directly instead of consider_wav(), since the user has already agreed to
    // the load. For bytes in memory both `path` and `identity` are empty.
    FileOutcome loaded = loaded_wav(slot, osc, name, path, *bytes, identity);
    // A successful load is repacked as WavConfirmed to carry the request's id. Any other outcome
    // passes through unchanged, so a failure comes back with the slot and oscillator but no id.
    if (auto* wav = std::get_if<FileOutcome::WavLoaded>(&loaded.what))
      return FileOutcome{FileOutcome::WavConfirmed{std::move(wav->sample), slot, osc, id}};
    return loaded;
  });
}

void set_thread_start_fault_for_tests(bool fail) { g_thread_start_fault.store(fail); }

}  // namespace dobrix::files
