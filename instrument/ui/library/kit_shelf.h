#pragma once

// What a catalog build read, kept for the next one: the kit of every kit file with the identity
// of the file and of each sample file it names, and the decoded samples. The next build reads
// again only the files that changed, and kits naming one sample file share one decoded copy.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/utils/file_identity.h"
#include "instrument/core/patch.h"

namespace dobrix::kits {

class Shelf {
 public:
  // A build starts: what the last one kept may be taken up, the rest is read.
  void begin_build();
  // A build ends: what it did not use is dropped.
  void end_build();

  // The kit of a kit file as a fresh read gives it (its samples loaded from beside it), or null
  // when the file is not a readable kit. Read once per build; taken from the last build when
  // the file and every sample file the kit names have the identity (or absence) they had then.
  std::shared_ptr<const Patch> kit(const std::filesystem::path& path);

 private:
  // What decides a loaded sample besides the file's bytes.
  struct SampleKey {
    std::string file;  // the resolved path, exact bytes
    std::string name;
    uint32_t rate_bits = 0;

    bool operator==(const SampleKey&) const = default;
  };
  struct SampleKeyHash {
    std::size_t operator()(const SampleKey& key) const;
  };
  using Identity = std::optional<varne::FileIdentity>;
  struct Loaded {
    Identity identity;
    std::shared_ptr<const Sample> sample;
  };
  struct Named {
    SampleKey key;
    Loaded loaded;
  };
  struct Shelved {
    Identity identity;
    std::shared_ptr<const Patch> kit;  // null: not a kit
    std::vector<Named> samples;        // every sample file the kit named
  };
  using Samples = std::unordered_map<SampleKey, Loaded, SampleKeyHash>;

  const Identity& sample_identity(const std::string& file);
  std::shared_ptr<const Sample> sample(const Sample& old, const std::filesystem::path& resolved,
                                       std::vector<Named>& named);
  bool unchanged(const Shelved& shelved, const Identity& identity);
  Shelved read(const std::filesystem::path& path, Identity identity);

  std::unordered_map<std::string, Shelved> kits_, last_kits_;
  Samples samples_, last_samples_;
  // Sample files looked at in this build, each once.
  std::unordered_map<std::string, Identity> identities_;
};

// Kit files read by catalog builds since the process started; tests count the reads of one.
std::size_t kit_file_reads();

}  // namespace dobrix::kits
