#pragma once

namespace varne::au {

// Hands the component's host notifications to the framework side (the library's constructor).
void install_shim_host_notify();

}  // namespace varne::au
