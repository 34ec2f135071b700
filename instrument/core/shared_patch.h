#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "instrument/core/patch.h"

namespace dobrix {

// The one current kit of an instrument instance, shared by the audio thread, the editor and the
// host's state code. Writers replace the kit whole and readers copy it whole; the generation tells
// a reader in one atomic load whether the kit changed; the JSON cache lets the state be saved
// without blocking and without writing JSON on the audio thread. Copies of the handle share one
// state.
class SharedPatch {
 public:
  using Bytes = std::vector<uint8_t>;
  using Publisher = std::function<void(Bytes)>;

  // Stores the kit as given (not clamped): generation 1, no cache, no publisher, not restored.
  explicit SharedPatch(Patch kit);
  // A holder of the built-in kit.
  SharedPatch();

  uint64_t generation() const;
  // The generation the cached text was made from; 0 before the first cache.
  uint64_t json_generation() const;
  bool was_restored() const;
  // Clears the restored flag and returns what it was, in one atomic exchange (audio thread).
  bool take_restored();

  // A copy of the current kit; samples are shared, nothing is allocated.
  Patch read() const;
  // The kit and the generation it was stored with, taken together under the lock: reading them
  // one after the other could pair an old kit with a newer generation, and the holder of that
  // pair would never look again.
  struct Versioned {
    Patch kit;
    uint64_t generation = 0;
  };
  Versioned read_versioned() const;
  // Clamps the kit outside the lock, stores it and raises the generation. Returns the generation
  // this kit got: re-reading it later could see a newer writer's kit as this one.
  uint64_t replace(Patch kit);
  // replace, but the previous kit comes back in `kit` instead of being released, so that the audio
  // thread can hand its samples over rather than free them.
  uint64_t swap_in(Patch& kit);
  // Stores the kit only if the generation is still `seen`; an edit loses against any kit that
  // arrived in between. A win gives the generation this kit got, as replace does; none when lost.
  std::optional<uint64_t> replace_from(uint64_t seen, Patch kit);
  // replace, then marks the kit as restored by the host; returns the generation it installed.
  uint64_t restore(Patch kit);

  // Brings the JSON cache up to date and hands the text to the publisher. Writes the JSON outside
  // every lock and stores nothing when the kit changed meanwhile.
  void cache_json();
  // Appends the cached text when it is fresh and its lock is free at once; never waits.
  bool copy_json(Bytes& out) const;
  // Replaces (and releases) any earlier publisher. The publisher runs under the cache lock and
  // must not call cache_json.
  void set_json_publisher(Publisher publisher);

 private:
  struct Inner {
    std::mutex publisher_mutex;
    std::shared_ptr<Publisher> publisher;
    mutable std::shared_mutex kit_mutex;
    Patch kit;
    std::atomic<uint64_t> generation{1};
    std::atomic<uint64_t> json_generation{0};
    mutable std::mutex json_mutex;
    Bytes json;
    std::atomic<bool> restored{false};
  };

  uint64_t store(Patch& kit);

  std::shared_ptr<Inner> inner_;
};

}  // namespace dobrix
