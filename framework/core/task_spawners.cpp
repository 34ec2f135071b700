/*
 * Turns a collected bundle into one read-only shared list, consuming the bundle.
 */
#include "framework/core/task_spawners.h"

namespace varne {

std::shared_ptr<const TaskSpawnerList> TaskSpawnerBundle::into_any() && {
  if (spawners.empty()) return nullptr;
  return std::make_shared<const TaskSpawnerList>(std::move(spawners));
}

}  // namespace varne
