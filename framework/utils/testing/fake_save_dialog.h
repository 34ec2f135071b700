#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "framework/utils/save_dialog.h"

namespace varne::testing {

// Answers every request with `answer` (none: cancelled) and keeps the requests it was shown.
class FakeSaveDialog : public SaveDialog {
 public:
  std::optional<std::filesystem::path> ask_save(const SaveRequest& request) override {
    requests.push_back(request);
    return answer;
  }

  std::optional<std::filesystem::path> answer;
  std::vector<SaveRequest> requests;
};

}  // namespace varne::testing
