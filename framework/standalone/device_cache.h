#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/standalone/audio_layer.h"

namespace dobrix::varne_standalone {

// The output and input device names the menus show, filled in the background so that opening
// a menu never waits on the device layer. Copies share one cache.
class DeviceCache {
 public:
  // An empty cache, with a refresh started.
  explicit DeviceCache(std::shared_ptr<AudioHost> host);

  // Starts one background refresh unless one is running already.
  void refresh_async();
  // Fills the lists on the calling thread when they were never filled.
  void ensure_warm();
  // Copies of the cached names; a cache never filled is filled first, on the calling thread.
  std::vector<std::string> outputs();
  std::vector<std::string> inputs();

  // Whether a background refresh is running now.
  bool refreshing() const;

 private:
  struct DeviceNames {
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    bool warm = false;
  };

  struct Shared {
    std::shared_ptr<AudioHost> host;
    std::mutex mutex;
    DeviceNames names;
    std::atomic<bool> refreshing{false};
  };

  // Enumerates both directions without holding the lock, then stores them under it.
  static void fill(Shared& shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace dobrix::varne_standalone
