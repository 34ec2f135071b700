#include "instrument/plugin/program/program.h"

#include "framework/standalone/run_with.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/program/program_link.h"
#include "instrument/plugin/varne_runtime.h"

namespace dobrix {

void prefer_internal_clock() { PREFER_INTERNAL_CLOCK.store(true, std::memory_order_relaxed); }

void link_standalone(const varne_standalone::Launch& launch) {
  // Never freed: the audio thread and the settings watcher may reach it until the process ends.
  install_standalone_link(new ProgramLink(launch.args, launch.layers));
}

int main(int argc, const char* const* argv) {
  prefer_internal_clock();
  varne_standalone::Launch launch = varne_standalone::Launch::from_process(argc, argv);
  link_standalone(launch);
  varne_standalone::run_with<HotShellWrapper>(varne_standalone::Defaults{}, launch);
  return 0;
}

}  // namespace dobrix
