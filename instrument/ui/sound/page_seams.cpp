#include "instrument/ui/sound/page_seams.h"

namespace dobrix {

// SOUND-PAGE SEAM: empty until the panels exist.
namespace wires {
void overlay(varne::Ui&, View&, Sound&, HostSurface&, bool&, varne::Point, Viz&, std::size_t,
             const std::array<std::int32_t, kKitMacros>&) {}
}  // namespace wires

}  // namespace dobrix
