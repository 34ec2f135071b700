#include "instrument/ui/sound/cross_modulation.h"

namespace dobrix::sound {

void cross_modulation(varne::Ui&, View&, Patch&, HostSurface&, varne::Point, bool&) {}

}  // namespace dobrix::sound
