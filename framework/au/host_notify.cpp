#include "framework/au/host_notify.h"

namespace varne::au {
namespace {

// Function-local: the component installs it from the library's constructor, which may run
// before namespace-scope initialisers.
HostNotify& installed_notify() {
  static HostNotify notify;
  return notify;
}

}  // namespace

void install_host_notify(const HostNotify& notify) { installed_notify() = notify; }

const HostNotify& host_notify() { return installed_notify(); }

}  // namespace varne::au
