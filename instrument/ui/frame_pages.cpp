#include "instrument/ui/frame_pages.h"

namespace dobrix {

// PAGES SEAM: empty until the screens exist.
namespace sound {
void tabs(FrameStep&) {}
void status_bar(FrameStep&) {}
}  // namespace sound

}  // namespace dobrix
