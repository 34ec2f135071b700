// Preset files: the fuzzed bytes as a preset file of the framework's library and as a sound
// preset file in one of the user's sound folders. Both are read on their own and through the
// library walk that lists them; a file that reads is listed, and a listed file loads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "framework/core/fnv1a.h"
#include "framework/core/preset_file.h"
#include "framework/core/preset_store.h"
#include "framework/core/preset_walk.h"
#include "framework/core/state_envelope.h"
#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/ui/library/folder_scan.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/preset_tree.h"

namespace {

constexpr std::uint64_t kHash = varne::fnv1a64("ostl.dobrix");

void framework_preset(std::span<const std::uint8_t> bytes) {
  // The user folder of the library lies in the scratch home.
  (void)dobrix::fuzz::scratch_dir();
  static const varne::PresetStore store("Ostrel", "Dobrix", kHash);
  FUZZ_CHECK(store.user_root.has_value());
  std::filesystem::remove_all(*store.user_root);
  dobrix::fuzz::write_file(*store.user_root / "Drums" / "fuzzed.varnepreset", bytes);

  const std::optional<varne::PresetFile> parsed = varne::parse_preset_file(bytes);
  const bool ours = parsed && varne::deserialize_state(parsed->state, kHash).has_value();
  const std::vector<varne::PresetRef> listed = store.enumerate();
  FUZZ_CHECK(listed.size() == (ours ? 1u : 0u));
  for (const varne::PresetRef& ref : listed) {
    FUZZ_CHECK(std::holds_alternative<varne::DeserializedState>(store.load(ref.uuid)));
  }
}

void sound_preset(std::span<const std::uint8_t> bytes) {
  static const std::filesystem::path root = dobrix::fuzz::scratch_dir() / "sounds";
  const std::filesystem::path file = root / "fuzzed-dbz.json";
  dobrix::fuzz::write_file(file, bytes);

  const std::optional<std::string> label = dobrix::folders::load_label(file);
  const std::optional<dobrix::Sound> sound =
      dobrix::presets::load_step({dobrix::presets::Step::Kind::File, {}, file});
  FUZZ_CHECK(label.has_value() == sound.has_value());
  const std::vector<dobrix::folders::Entry> entries =
      dobrix::folders::scan_with(root, dobrix::folders::load_label);
  FUZZ_CHECK(entries.size() == (label ? 1u : 0u));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  framework_preset({data, size});
  sound_preset({data, size});
  return 0;
}
