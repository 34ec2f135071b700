#pragma once

#include <memory>

#include "framework/core/snapshot_slot.h"
#include "framework/core/task_spawners.h"

namespace varne {

// What the logic receives once, when it is made.
struct InitContext {
  std::shared_ptr<const TaskSpawnerList> task_spawners;  // null: none
  std::shared_ptr<SnapshotSlot> snapshot;                // null: none

  // This context with its snapshot slot replaced.
  InitContext with_snapshot(std::shared_ptr<SnapshotSlot> slot) const;
  // A context of these spawners and this slot.
  static InitContext with_snapshot(std::shared_ptr<const TaskSpawnerList> spawners,
                                   std::shared_ptr<SnapshotSlot> slot);
};

}  // namespace varne
