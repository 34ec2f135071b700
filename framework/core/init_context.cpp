#include "framework/core/init_context.h"

namespace varne {

std::shared_ptr<const TaskSpawnerList> TaskSpawnerBundle::into_any() && {
  if (spawners.empty()) return nullptr;
  return std::make_shared<const TaskSpawnerList>(std::move(spawners));
}

InitContext InitContext::with_snapshot(std::shared_ptr<SnapshotSlot> slot) const {
  return InitContext{task_spawners, std::move(slot)};
}

InitContext InitContext::with_snapshot(std::shared_ptr<const TaskSpawnerList> spawners,
                                       std::shared_ptr<SnapshotSlot> slot) {
  return InitContext{std::move(spawners), std::move(slot)};
}

}  // namespace varne
