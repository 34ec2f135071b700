/*
 * Lets a catalog build reuse what the build before it read. `begin_build` sets the current maps
 * aside as the last ones, each `kit` call then either moves an entry over or reads the file, and
 * `end_build` drops what was left behind. `kit` therefore belongs between those two calls. The
 * maps have no lock of their own; only the read counter is atomic.
 */
#include "instrument/ui/library/kit_shelf.h"

#include <atomic>
#include <bit>
#include <utility>

#include "instrument/core/sample_files.h"
#include "instrument/ui/library/kit_catalog.h"

namespace dobrix::kits {

namespace {
std::atomic<std::size_t> reads{0};
}  // namespace

std::size_t kit_file_reads() { return reads.load(std::memory_order_relaxed); }

std::size_t Shelf::SampleKeyHash::operator()(const SampleKey& key) const {
  const std::hash<std::string> text;
  // Without the factor, a file and a name of equal text would cancel out in the xor. Collisions
  // are settled by the key's equality.
  return text(key.file) ^ (text(key.name) * 31) ^ (std::size_t(key.rate_bits) * 1000003);
}

void Shelf::begin_build() {
  last_kits_ = std::exchange(kits_, {});
  last_samples_ = std::exchange(samples_, {});
  // Identities hold for one build only, so that each build looks at the sample files afresh.
  identities_.clear();
  // A library seldom changes much between builds.
  kits_.reserve(last_kits_.size());
  samples_.reserve(last_samples_.size());
}

void Shelf::end_build() {
  last_kits_.clear();
  last_samples_.clear();
  identities_.clear();
}

// The empty entry made first tells a new file from one already looked at. The reference stays
// valid while other files are added, since the map doesn't move its elements.
const Shelf::Identity& Shelf::sample_identity(const std::string& file) {
  auto [it, fresh] = identities_.try_emplace(file);
  if (fresh) it->second = varne::file_identity(file);
  return it->second;
}

std::shared_ptr<const Patch> Shelf::kit(const std::filesystem::path& path) {
  // A file already found not to be a kit is here too, with a null kit, and isn't read twice.
  if (auto it = kits_.find(path.native()); it != kits_.end()) return it->second.kit;
  // The identity is taken before the read: a file that changes in between is read again by
  // the next build rather than kept with stale contents.
  Identity identity = varne::file_identity(path);
  Shelved shelved;
  if (auto last = last_kits_.find(path.native());
      last != last_kits_.end() && unchanged(last->second, identity)) {
    shelved = std::move(last->second);
    // The samples move over with their kit, so that a kit read later in this build shares them and
    // `end_build` doesn't drop them.
    for (const Named& named : shelved.samples) samples_.try_emplace(named.key, named.loaded);
  } else {
    shelved = read(path, std::move(identity));
  }
  return kits_.insert_or_assign(path.native(), std::move(shelved)).first->second.kit;
}

bool Shelf::unchanged(const Shelved& shelved, const Identity& identity) {
  // A kit file without an identity is read again each time, but a sample file absent both then and
  // now counts as unchanged.
  if (!identity || shelved.identity != identity) return false;
  for (const Named& named : shelved.samples) {
    if (sample_identity(named.key.file) != named.loaded.identity) return false;
  }
  return true;
}

Shelf::Shelved Shelf::read(const std::filesystem::path& path, Identity identity) {
  reads.fetch_add(1, std::memory_order_relaxed);
  Shelved shelved{std::move(identity), nullptr, {}};
  // Fills `shelved.samples` while `read_kit` runs.
  auto load = [&](const Sample& old, const std::filesystem::path& resolved) {
    return sample(old, resolved, shelved.samples);
  };
  if (std::optional<Patch> kit = read_kit(path, load)) {
    shelved.kit = std::make_shared<const Patch>(std::move(*kit));
  }
  return shelved;
}

std::shared_ptr<const Sample> Shelf::sample(const Sample& old,
                                            const std::filesystem::path& resolved,
                                            std::vector<Named>& named) {
  SampleKey key{resolved.native(), old.name, std::bit_cast<uint32_t>(old.rate)};
  const Identity& identity = sample_identity(key.file);
  auto found = samples_.find(key);
  // Looks in this build first, then in the last one, and decodes only when neither has the sample
  // under the same identity.
  if (found == samples_.end() || found->second.identity != identity) {
    Loaded loaded{identity, nullptr};
    if (auto last = last_samples_.find(key);
        last != last_samples_.end() && last->second.identity == identity) {
      loaded.sample = last->second.sample;
    } else {
      loaded.sample = load_sample_file(old, resolved);
      // Nothing loaded and nothing to say: the kit keeps a sample equal to the one it named.
      if (!loaded.sample) loaded.sample = std::make_shared<const Sample>(old);
    }
    found = samples_.insert_or_assign(key, std::move(loaded)).first;
  }
  // Recorded even when loading failed, so that the kit is read again once the sample file appears
  // or changes.
  named.push_back({std::move(key), found->second});
  return found->second.sample;
}

}  // namespace dobrix::kits
