#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "instrument/ui/widgets/menu_node.h"
#include "instrument/ui/widgets/tree_metrics.h"

namespace dobrix::widgets {

// The width in points of a text at the menu's font size.
using TextMeasure = std::function<float(std::string_view)>;

// Measures the rows of a tree menu. A menu lays its panels out many times in a frame over the
// same nodes, so each level's widest row is kept, by the level's address: an instance must not
// outlive the nodes it measured.
class TreeWidths {
 public:
  TreeWidths(TextMeasure text_width, const TreeMetrics& metrics)
      : text_width_(std::move(text_width)), metrics_(metrics) {}

  // Prefix, label, the icon box and the " >" of a folder.
  float row(const MenuNode& node);
  // The widest row of a level (0 without rows).
  float widest(std::span<const MenuNode> level);

 private:
  TextMeasure text_width_;
  TreeMetrics metrics_;
  std::optional<float> mark_;
  struct Level {
    const MenuNode* data = nullptr;
    std::size_t size = 0;
    float widest = 0.0f;
  };
  // One per panel laid out: a few.
  std::vector<Level> levels_;
};

}  // namespace dobrix::widgets
