#include "framework/au/au_state.h"

namespace varne::au {

// No editor notice yet: restores reach the editor through its own polling of the kit.
void notify_state_changed(AuInstance& /*instance*/) {}

}  // namespace varne::au
