#include "instrument/core/shared_patch.h"

#include <utility>

namespace dobrix {

SharedPatch::SharedPatch(Patch kit) : inner_(std::make_shared<Inner>()) {
  inner_->kit = std::move(kit);
}

SharedPatch::SharedPatch() : SharedPatch(Patch::initial()) {}

uint64_t SharedPatch::generation() const {
  return inner_->generation.load(std::memory_order_acquire);
}

uint64_t SharedPatch::json_generation() const {
  return inner_->json_generation.load(std::memory_order_acquire);
}

bool SharedPatch::was_restored() const { return inner_->restored.load(std::memory_order_acquire); }

bool SharedPatch::take_restored() {
  return inner_->restored.exchange(false, std::memory_order_acq_rel);
}

Patch SharedPatch::read() const {
  std::shared_lock lock(inner_->kit_mutex);
  return inner_->kit;
}

SharedPatch::Versioned SharedPatch::read_versioned() const {
  std::shared_lock lock(inner_->kit_mutex);
  // Writers raise the generation only while they hold the lock, so under it the two agree.
  return {inner_->kit, inner_->generation.load(std::memory_order_acquire)};
}

// The old kit is swapped out under the lock and released after it, so that freeing its samples
// never happens while others wait.
uint64_t SharedPatch::store(Patch& kit) {
  std::unique_lock lock(inner_->kit_mutex);
  std::swap(inner_->kit, kit);
  // Raised after the kit is stored and before the lock is released: a reader that sees the new
  // generation and then takes the lock gets this kit or a newer one.
  return inner_->generation.fetch_add(1, std::memory_order_acq_rel) + 1;
}

uint64_t SharedPatch::replace(Patch kit) { return swap_in(kit); }

uint64_t SharedPatch::swap_in(Patch& kit) {
  kit.clamp();
  return store(kit);
}

std::optional<uint64_t> SharedPatch::replace_from(uint64_t seen, Patch kit) {
  kit.clamp();
  std::unique_lock lock(inner_->kit_mutex);
  if (inner_->generation.load(std::memory_order_acquire) != seen) return std::nullopt;
  std::swap(inner_->kit, kit);
  return inner_->generation.fetch_add(1, std::memory_order_acq_rel) + 1;
}

uint64_t SharedPatch::restore(Patch kit) {
  const uint64_t installed = replace(std::move(kit));
  inner_->restored.store(true, std::memory_order_release);
  return installed;
}

void SharedPatch::cache_json() {
  const uint64_t g = generation();
  std::string text = Patch::to_json(read());
  if (generation() != g) return;

  std::shared_ptr<Publisher> publisher;
  {
    std::lock_guard lock(inner_->publisher_mutex);
    publisher = inner_->publisher;
  }

  std::lock_guard lock(inner_->json_mutex);
  if (generation() != g) return;
  inner_->json.assign(text.begin(), text.end());
  inner_->json.shrink_to_fit();
  inner_->json_generation.store(g, std::memory_order_release);
  if (publisher) (*publisher)(Bytes(text.begin(), text.end()));
}

bool SharedPatch::copy_json(Bytes& out) const {
  const uint64_t g = generation();
  if (json_generation() != g) return false;
  std::unique_lock lock(inner_->json_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  if (json_generation() != g) return false;
  out.insert(out.end(), inner_->json.begin(), inner_->json.end());
  return true;
}

void SharedPatch::set_json_publisher(Publisher publisher) {
  auto callback = std::make_shared<Publisher>(std::move(publisher));
  std::lock_guard lock(inner_->publisher_mutex);
  inner_->publisher.swap(callback);
}

}  // namespace dobrix
