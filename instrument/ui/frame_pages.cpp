#include "instrument/ui/frame_pages.h"

namespace dobrix {

// PAGES SEAM: empty until the screens exist.

}  // namespace dobrix
