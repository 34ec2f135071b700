#include "instrument/ui/frame_pages.h"

namespace dobrix {

// PAGES SEAM: empty until the screens exist.
namespace sound {
void tabs(FrameStep&) {}
void sound_page(FrameStep&) {}
void status_bar(FrameStep&) {}
}  // namespace sound

namespace settings {
void page(FrameStep&) {}
}  // namespace settings

void step_preset(FrameStep&, std::size_t, int) {}

}  // namespace dobrix
