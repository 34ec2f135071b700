#include "instrument/plugin/program/program.h"

#include <memory>
#include <vector>

#include "framework/standalone/end_on_signal.h"
#include "framework/standalone/run_with.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/program/program_link.h"
#include "instrument/plugin/varne_runtime.h"

namespace dobrix {

void prefer_internal_clock() { PREFER_INTERNAL_CLOCK.store(true, std::memory_order_relaxed); }

void link_standalone(const varne_standalone::Launch& launch) {
  // Never freed, and kept reachable when a later call replaces it: the audio thread and the
  // settings watcher may hold it until the process ends.
  static auto* links = new std::vector<std::unique_ptr<const ProgramLink>>;
  links->push_back(std::make_unique<const ProgramLink>(launch.args, launch.layers));
  install_standalone_link(links->back().get());
}

int main(int argc, const char* const* argv) {
  varne_standalone::ignore_broken_pipes();
  prefer_internal_clock();
  varne_standalone::Launch launch = varne_standalone::Launch::from_process(argc, argv);
  link_standalone(launch);
  varne_standalone::run_with<HotShellWrapper>(varne_standalone::Defaults{}, launch);
  return 0;
}

}  // namespace dobrix
