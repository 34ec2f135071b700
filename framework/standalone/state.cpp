/*
 * Reads a file through a size-capped reader, hands its bytes to the plug-in runtime and turns each
 * outcome into at most one line on stderr. Nothing is returned, so a failed load does not stop the
 * caller.
 */
#include "framework/standalone/state.h"

#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "framework/core/restore_plugin.h"
#include "framework/standalone/verbose.h"
#include "framework/utils/regular_file.h"

namespace dobrix::varne_standalone::state {

void load_into(varne::PluginRuntime& runtime, const std::filesystem::path& path) {
  // Read as any document path: a FIFO or a device must not hang the start, nor a huge file
  // take all memory.
  varne::FileBytes read = varne::read_file_bytes(path, varne::kDocumentFileLimit);
  // A failed read returns before the runtime is touched.
  if (read.error) {
    std::cerr << "failed to read state " << path.string() << ": " << *read.error << '\n';
    return;
  }
  const std::vector<std::uint8_t>& bytes = read.bytes;
  const std::string_view name = runtime.info().name;
  const varne::RestoreResult result = varne::restore_plugin(runtime, bytes);
  // An empty result means success, which is reported in verbose runs only.
  if (!result) {
    if (cli::is_verbose()) std::cerr << "loaded state from " << path.string() << '\n';
    return;
  }
  if (const auto* rejected = std::get_if<varne::RestoreError::LoadState>(&result->kind)) {
    std::cerr << path.string() << " parsed but " << name
              << "'s load_state rejected the extra bytes: " << rejected->error.display() << '\n';
    return;
  }
  // Every restore error other than LoadState ends here, under one shared message.
  std::cerr << path.string() << " doesn't look like a state file for " << name
            << " (wrong magic / version / plugin ID)\n";
}

}  // namespace dobrix::varne_standalone::state
