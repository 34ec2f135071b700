/*
 * Builds contexts around a given snapshot slot, either keeping this context's shared spawner list
 * or taking the one passed in.
 */
#include "framework/core/init_context.h"

namespace varne {

InitContext InitContext::with_snapshot(std::shared_ptr<SnapshotSlot> slot) const {
  return InitContext{task_spawners, std::move(slot)};
}

InitContext InitContext::with_snapshot(std::shared_ptr<const TaskSpawnerList> spawners,
                                       std::shared_ptr<SnapshotSlot> slot) {
  return InitContext{std::move(spawners), std::move(slot)};
}

}  // namespace varne
