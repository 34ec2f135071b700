#include "instrument/ui/prefs/keys_cache.h"

#include <mutex>
#include <optional>
#include <string_view>

#include "instrument/ui/prefs/prefs_file.h"

namespace dobrix::keys {

namespace {

constexpr std::string_view kKeysFile = "keys.json";
constexpr std::string_view kKeysWhat = "keyboard settings";

struct Cache {
  std::mutex mutex;
  std::optional<Keys> keys;
};

Cache& cache() {
  static Cache instance;
  return instance;
}

Keys load() {
  Keys keys;
  prefs::read_prefs(kKeysFile, kKeysWhat, [&](JsonNode document) {
    std::optional<Keys> read = read_keys(document);
    if (read) keys = *read;
    return read.has_value();
  });
  return keys;
}

// The cached settings, read on first use. The caller holds the lock.
Keys& cached(Cache& c) {
  if (!c.keys) c.keys = load();
  return *c.keys;
}

Keys applied(Keys keys, const Change& change) {
  struct Apply {
    Keys& keys;
    void operator()(const SetPlay& c) const { keys.trigger_play = c.play; }
    void operator()(const InvertPresetKeys& c) const { keys.preset_keys = !c.shown; }
    void operator()(const InvertTriggerKeys& c) const { keys.trigger_keys = !c.shown; }
    void operator()(const SetVelocity& c) const { keys.trigger_velocity = c.velocity; }
  };
  std::visit(Apply{keys}, change);
  keys.trigger_velocity = clamp_velocity(keys.trigger_velocity);
  return keys;
}

}  // namespace

Keys get() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  return cached(c);
}

void update(const Change& change) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  Keys& current = cached(c);
  const Keys next = applied(current, change);
  // A change touches one value, and the cache holds a clamped velocity, so whole-record equality
  // is "the changed value and the velocity are as they were".
  if (next == current) return;
  (void)prefs::save_prefs(kKeysFile, kKeysWhat, keys_json(next));
  current = next;
}

void reset_cache_for_tests() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  c.keys.reset();
}

}  // namespace dobrix::keys
