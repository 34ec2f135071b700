#include "framework/standalone/device_cache.h"

#include <system_error>
#include <thread>

#include "framework/standalone/devices.h"

namespace dobrix::varne_standalone {

DeviceCache::DeviceCache(std::shared_ptr<AudioHost> host) : shared_(std::make_shared<Shared>()) {
  shared_->host = std::move(host);
  refresh_async();
}

void DeviceCache::fill(Shared& shared) {
  DeviceList outputs = enumerate_devices(*shared.host, Direction::Output);
  DeviceList inputs = enumerate_devices(*shared.host, Direction::Input);
  std::lock_guard lock(shared.mutex);
  shared.names.outputs = std::move(outputs.names);
  shared.names.inputs = std::move(inputs.names);
  shared.names.warm = true;
}

void DeviceCache::refresh_async() {
  if (shared_->refreshing.exchange(true)) return;
  // The thread holds the shared state, so it may outlive every copy of the cache.
  try {
    std::thread([shared = shared_] {
      fill(*shared);
      shared->refreshing.store(false);
    }).detach();
  } catch (const std::system_error&) {
    shared_->refreshing.store(false);
  }
}

void DeviceCache::ensure_warm() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->names.warm) return;
  }
  fill(*shared_);
}

std::vector<std::string> DeviceCache::outputs() {
  ensure_warm();
  std::lock_guard lock(shared_->mutex);
  return shared_->names.outputs;
}

std::vector<std::string> DeviceCache::inputs() {
  ensure_warm();
  std::lock_guard lock(shared_->mutex);
  return shared_->names.inputs;
}

bool DeviceCache::refreshing() const { return shared_->refreshing.load(); }

}  // namespace dobrix::varne_standalone
