#pragma once

namespace varne {

// The editor object a plug-in builds when a host opens its editor. Its operations (size, open,
// idle, resizing, state changes) belong to the editor host and are declared with it.
class Editor {
 public:
  virtual ~Editor() = default;
};

}  // namespace varne
