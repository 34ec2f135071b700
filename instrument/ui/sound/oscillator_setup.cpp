#include "instrument/ui/sound/oscillator_setup.h"

namespace dobrix::sound {

void oscillator_setup(varne::Ui&, View&, Patch&, HostSurface&, varne::Point, bool&) {}

}  // namespace dobrix::sound
