#pragma once

#include <cstddef>
#include <memory>

#include "instrument/ui/files/file_mailbox.h"
#include "instrument/ui/frame_step.h"

namespace dobrix {

// PAGES SEAM: the screens the editor frame draws. Each body is replaced by the work that builds
// its screen; the frame already calls them in order.

namespace sound {
// The top bar (filled by the top tabs work).
void tabs(FrameStep& step);
// The status bar (filled by the status bar work).
void status_bar(FrameStep& step);
}  // namespace sound

namespace mixer {
// The "Mix & perform" page (filled by the mix page work).
void page(FrameStep& step);
}  // namespace mixer

namespace settings {
// The settings page (filled by the settings page work).
void page(FrameStep& step);
}  // namespace settings

namespace macros {
// Ends an open macro rename that lost its field (filled by the macro columns work).
void commit_rename(FrameStep& step);
}  // namespace macros

// Loads the previous (-1) or next (+1) sound preset into `pad` (filled by the preset browser
// work).
void step_preset(FrameStep& step, std::size_t pad, int direction);
// Loads the previous (-1) or next (+1) kit of the kit catalog (filled by the kit menu work).
void step_kit(FrameStep& step, int direction);
// Sends every sound of the kit to the host's parameters (filled by the kit menu work).
void push_host_sounds(HostSurface& host, const Patch& kit);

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
