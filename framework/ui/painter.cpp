#include "framework/ui/painter.h"

#include "imgui.h"

namespace varne {

void Painter::rect_filled(const Rect& rect, Color32 color, float rounding) {
  list_->AddRectFilled(ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1), color.to_straight_u32(),
                       rounding);
}

void Painter::rect_stroke(const Rect& rect, Color32 color, float width, float rounding) {
  list_->AddRect(ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1), color.to_straight_u32(),
                 rounding, 0, width);
}

void Painter::line(float x0, float y0, float x1, float y1, Color32 color, float width) {
  list_->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), color.to_straight_u32(), width);
}

void Painter::circle_filled(float cx, float cy, float radius, Color32 color) {
  list_->AddCircleFilled(ImVec2(cx, cy), radius, color.to_straight_u32());
}

void Painter::text(float x, float y, Color32 color, std::string_view utf8) {
  list_->AddText(ImVec2(x, y), color.to_straight_u32(), utf8.data(), utf8.data() + utf8.size());
}

}  // namespace varne
