#pragma once

#include <any>
#include <memory>
#include <vector>

namespace varne {

// Type-erased task spawners, each a std::shared_ptr of its concrete type held in a std::any; the
// logic recovers one with std::any_cast of that shared_ptr type.
using TaskSpawnerList = std::vector<std::any>;

// The spawners a runtime collects before it initialises the logic.
struct TaskSpawnerBundle {
  TaskSpawnerList spawners;

  // Null for an empty bundle; otherwise the spawners moved into one shared list.
  std::shared_ptr<const TaskSpawnerList> into_any() &&;
};

}  // namespace varne
