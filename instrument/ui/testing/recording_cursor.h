#pragma once

#include <memory>
#include <vector>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/native_cursor.h"

namespace dobrix::testing {

// The native cursors shown, in order.
class CursorRecord final : public varne::NativeCursor {
 public:
  void show(varne::CursorIcon icon) override { shown.push_back(icon); }
  std::vector<varne::CursorIcon> shown;
};

// Installs a `CursorRecord` as the process's native cursor while it lives, and clears the
// process-wide cursor bytes on both ends, so a test starts after a quiet frame and leaves none of
// its requests behind.
class RecordingCursor {
 public:
  RecordingCursor();
  ~RecordingCursor();
  RecordingCursor(const RecordingCursor&) = delete;
  RecordingCursor& operator=(const RecordingCursor&) = delete;

  // What was shown since the last call, cleared.
  std::vector<varne::CursorIcon> take();

 private:
  std::shared_ptr<CursorRecord> record_;
};

}  // namespace dobrix::testing
