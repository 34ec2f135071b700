#pragma once

#include <string_view>

#include "framework/ui/ui_pass.h"

namespace dobrix::widgets {

struct FrameWidthTable;
struct SizeWidths;

// `text_width` at one design size, each text measured once per frame: the menus measure every row
// of a level in each frame, lay out several times, and the frame asks for a menu's room before it
// draws the menu. Widths of earlier frames are never used (the fonts or the scale may have
// changed). An instance lives within one frame.
class FrameTextWidths {
 public:
  FrameTextWidths(const varne::Ui& ui, float size);
  float operator()(std::string_view text);

 private:
  const varne::Ui& ui_;
  float size_;
  FrameWidthTable* table_;
  SizeWidths* widths_;
};

}  // namespace dobrix::widgets
