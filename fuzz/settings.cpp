// The settings files of the support folder, each read by its real reader from the fuzzed bytes:
// "ui.json", "keys.json", "standalone.json", "kit-folders.json" and "preset-folders.json".
// Every reader answers with settings (its defaults when the file does not read), never more.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/core/support_dir.h"
#include "instrument/plugin/standalone_prefs.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/prefs/ui_prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dobrix;
  (void)fuzz::scratch_dir();
  static const std::filesystem::path support = *support_dir();
  const std::span<const std::uint8_t> bytes(data, size);

  fuzz::write_file(support / "ui.json", bytes);
  if (std::optional<std::uint16_t> scale = ui_prefs::saved()) {
    FUZZ_CHECK(ui_prefs::snap(*scale) == *scale);
  }

  fuzz::write_file(support / "keys.json", bytes);
  keys::reset_cache_for_tests();
  const keys::Keys keys = keys::get();
  FUZZ_CHECK(keys.trigger_velocity >= 0 && keys.trigger_velocity <= 127);

  fuzz::write_file(support / standalone_prefs::kFileName, bytes);
  (void)standalone_prefs::load(support / standalone_prefs::kFileName);

  // A kit folder list that does not read is set aside and the defaults take its place; what
  // was reconciled is written back, so a second load finds the same store.
  std::filesystem::remove(support / "kit-folders.json.unreadable");
  fuzz::write_file(support / "kit-folders.json", bytes);
  const kits::Store store = kits::load_store();
  FUZZ_CHECK(kits::load_store() == store);

  fuzz::write_file(support / "preset-folders.json", bytes);
  (void)folders::paths();
  return 0;
}
