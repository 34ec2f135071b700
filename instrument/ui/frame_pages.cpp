#include "instrument/ui/frame_pages.h"

namespace dobrix {

// PAGES SEAM: empty until the screens exist.

namespace files {
void request_load_kit(const std::shared_ptr<FileMailbox>&) {}
void request_save_kit(const std::shared_ptr<FileMailbox>&, const Patch&) {}
void request_save_sound(const std::shared_ptr<FileMailbox>&, std::size_t, const Sound&) {}
}  // namespace files

}  // namespace dobrix
