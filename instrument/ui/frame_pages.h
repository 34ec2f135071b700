#pragma once

#include <cstddef>
#include <memory>

#include "instrument/ui/files/file_mailbox.h"
#include "instrument/ui/frame_step.h"

namespace dobrix {

// PAGES SEAM: the file requests the status bar makes. The file work replaces these bodies.

namespace files {
// Asks for a kit file and loads it in the background (filled by the file work).
void request_load_kit(const std::shared_ptr<FileMailbox>& mailbox);
// Asks where to save a copy of the kit and writes it (filled by the file work).
void request_save_kit(const std::shared_ptr<FileMailbox>& mailbox, const Patch& kit);
// Asks where to save a copy of pad `slot`'s sound and writes it (filled by the file work).
void request_save_sound(const std::shared_ptr<FileMailbox>& mailbox, std::size_t slot,
                        const Sound& sound);
}  // namespace files

}  // namespace dobrix
