// A kit file on disk, read by the kit loader with its samples loaded from beside it: a folder
// holding the fuzzed kit file, a small WAV ("beside.wav") and a file that is no WAV
// ("broken.wav").

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "fuzz/small_wav.h"
#include "instrument/ui/library/kit_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dobrix;
  static const std::filesystem::path folder = [] {
    const std::filesystem::path dir = fuzz::scratch_dir() / "kits";
    fuzz::write_file(dir / "beside.wav", fuzz::small_wav());
    fuzz::write_file(dir / "broken.wav", std::string_view("RIFF\x04\0\0\0WAVE", 12));
    return dir;
  }();
  const std::filesystem::path file = folder / "fuzzed-dbk.json";
  fuzz::write_file(file, {data, size});
  std::optional<Patch> kit = kits::read_kit(file);
  std::optional<std::string> label = kits::kit_label(file);
  // The label is given exactly for a readable kit.
  FUZZ_CHECK(label.has_value() == kit.has_value());
  // The kit menu's walk over the folder lists the file exactly when it reads.
  kits::Walk walk;
  kits::walk_entries(folders::scan_with(folder, kits::kit_label), walk);
  FUZZ_CHECK(walk.flat.size() == (kit ? 1u : 0u));
  return 0;
}
