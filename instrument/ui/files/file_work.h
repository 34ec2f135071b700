#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/utils/file_identity.h"
#include "instrument/core/patch.h"
#include "instrument/core/sample.h"
#include "instrument/ui/files/busy.h"
#include "instrument/ui/files/dialogs.h"
#include "instrument/ui/files/file_mailbox.h"
#include "instrument/ui/files/file_outcome.h"
#include "instrument/ui/files/wav_source.h"

namespace dobrix::files {

// The editor's file work. Each request copies what it needs, starts a short-lived detached
// worker and returns at once; the worker posts exactly one outcome into the mailbox (none when
// it fails part-way). Requests that show a dialog run one at a time, gated by BUSY: one made
// while another runs is dropped without a trace. Slots are pads 0-5, oscs oscillators 0-3, as
// the caller guarantees.

// The oldest outcome, taken out of the mailbox; none when it is empty or its lock is broken.
std::optional<FileOutcome> take_outcome(FileMailbox& mailbox);

// Runs `work` on a new thread named "dobrix-file" and clears BUSY when it returns or fails; a
// thread that cannot be started clears it at once. Only reached once BUSY was claimed.
void defer(std::function<void()> work);

// The open dialog: the title, or "title: subject" when the subject is not empty; one filter.
std::optional<std::filesystem::path> open_dialog(Dialogs& dialogs, const std::string& title,
                                                 const std::string& filter_name,
                                                 const std::vector<std::string>& extensions,
                                                 const std::optional<std::filesystem::path>& start,
                                                 const std::string& subject);

// The whole bytes of a WAV source: a regular file read without blocking, or a copy of the
// buffer. None on any read error.
std::optional<std::vector<std::uint8_t>> read_source(const WavSource& source);
// The state of a WAV source's file (none for bytes in memory), taken before it is read so that a
// sample knows the file it came from while that file is unchanged.
std::optional<varne::FileIdentity> source_identity(const WavSource& source);

using MailboxHandle = std::shared_ptr<FileMailbox>;

void request_load_kit(const MailboxHandle& mailbox);
// Saves write the samples beside the chosen file first and the file itself last. Any failed
// write posts SaveFailed (with one line on stderr) and removes the sample files the save created;
// files that were there before stay. A file put in place whose folder cannot be flushed after is
// saved: Nothing with the reason in `unflushed` (and one line on stderr), and its samples stay.
void request_save_kit(const MailboxHandle& mailbox, const Patch& kit);
void request_load_sound(const MailboxHandle& mailbox, std::size_t slot);
void request_save_sound(const MailboxHandle& mailbox, std::size_t slot, const Sound& sound);
void request_load_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc);
void request_locate_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
                        const std::string& name, const std::string& stored_path);
void request_store_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
                       std::shared_ptr<const Sample> sample, std::uint64_t id);
void request_pick_folder(const MailboxHandle& mailbox);
void request_pick_kit_folder(const MailboxHandle& mailbox);
// Without the gate and without a dialog, on a thread named "dobrix-wav-load"; when that thread
// cannot be started, WavFailed is posted at once.
void request_dropped_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
                         std::string name, WavSource source);
void request_confirmed_wav(const MailboxHandle& mailbox, std::size_t slot, std::size_t osc,
                           std::string name, WavSource source, std::uint64_t id);

// Tests: every worker thread start fails while set.
void set_thread_start_fault_for_tests(bool fail);

}  // namespace dobrix::files
