/*
 * Translates shapes and text into ImGui draw list calls and, when a recording is set, appends a
 * matching PaintOp after each one. The recorded colour is the one the caller passed, before its
 * conversion to straight alpha. Corner rounding, texture ids, UVs and the closed flag of a
 * polyline are not recorded, so a test cannot see them. Both text families end in draw_text, after
 * their caller has settled the font, position and box.
 */
#include "framework/ui/painter.h"

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>

#include "framework/ui/paint_op.h"
#include "framework/ui/ui_context.h"
#include "imgui.h"

namespace varne {
namespace {

// Gives the min edge of a span of the given size placed against the anchor. For an anchor at 100
// and a size of 30, Min gives 100, Center 85 and Max 70.
float aligned(float anchor, float size, Align align) {
  switch (align) {
    case Align::Min:
      return anchor;
    case Align::Center:
      return anchor - size * 0.5f;
    case Align::Max:
      return anchor - size;
  }
  // Reached only by a value outside the enum, which is then treated as Min.
  return anchor;
}

// The box starts from the first point rather than from zeros, which would pull the origin into
// every result. No points give an all-zero rectangle.
Rect bounds(std::span<const Point> points) {
  if (points.empty()) return {};
  Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
  for (Point p : points) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

}  // namespace

void Painter::record(PaintOp op) {
  if (recording_ != nullptr) recording_->push_back(std::move(op));
}

void Painter::rect_filled(const Rect& rect, Color32 color, float rounding) {
  list_->AddRectFilled(ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1), color.to_straight_u32(),
                       rounding);
  record({PaintOp::Kind::RectFilled, rect, color, 0.0f, {}, {}, {}});
}

void Painter::rect_stroke(const Rect& rect, Color32 color, float width, float rounding) {
  // The 0 is ImGui's draw flags; the stroke width comes after it, so the two must not be swapped.
  list_->AddRect(ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1), color.to_straight_u32(),
                 rounding, 0, width);
  record({PaintOp::Kind::RectStroke, rect, color, width, {}, {}, {}});
}

void Painter::line(float x0, float y0, float x1, float y1, Color32 color, float width) {
  list_->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), color.to_straight_u32(), width);
  Point ends[] = {{x0, y0}, {x1, y1}};
  record({PaintOp::Kind::Line, bounds(ends), color, width, {}, {ends[0], ends[1]}, {}});
}

void Painter::circle_filled(float cx, float cy, float radius, Color32 color) {
  list_->AddCircleFilled(ImVec2(cx, cy), radius, color.to_straight_u32());
  record({PaintOp::Kind::CircleFilled,
          {cx - radius, cy - radius, cx + radius, cy + radius},
          color,
          0.0f,
          {},
          {},
          {}});
}

ImFont* Painter::font_for(const FontId& font, std::string_view utf8) const {
  // Without a UiContext the face asked for is ignored, but the callers still pass the size from
  // the FontId.
  return fonts_ != nullptr ? fonts_->font_for(font, utf8) : ImGui::GetFont();
}

void Painter::draw_text(ImFont* im_font, float size, Point at, Color32 color, std::string_view utf8,
                        Point box, std::optional<FontId> font) {
  // ImGui gets an explicit end pointer, since a string_view need not end in a zero byte.
  list_->AddText(im_font, size, ImVec2(at.x, at.y), color.to_straight_u32(), utf8.data(),
                 utf8.data() + utf8.size());
  record({PaintOp::Kind::Text,
          {at.x, at.y, at.x + box.x, at.y + box.y},
          color,
          0.0f,
          std::string(utf8),
          {},
          std::move(font)});
}

void Painter::text(float x, float y, Color32 color, std::string_view utf8) {
  if (fonts_ != nullptr) fonts_->note_text(utf8);
  // Only the recorded box needs the size, so plain drawing skips the measuring and passes an empty
  // one.
  ImVec2 size = recording_ != nullptr ? ImGui::CalcTextSize(utf8.data(), utf8.data() + utf8.size())
                                      : ImVec2();
  draw_text(ImGui::GetFont(), ImGui::GetFontSize(), {x, y}, color, utf8, {size.x, size.y}, {});
}

void Painter::text(float x, float y, Color32 color, std::string_view utf8, const FontId& font) {
  ImFont* im_font = font_for(font, utf8);
  ImVec2 size =
      recording_ != nullptr
          ? im_font->CalcTextSizeA(font.size, FLT_MAX, 0.0f, utf8.data(), utf8.data() + utf8.size())
          : ImVec2();
  draw_text(im_font, font.size, {x, y}, color, utf8, {size.x, size.y}, font);
}

Rect Painter::text_aligned(Point anchor, Align horizontal, Align vertical, Color32 color,
                           std::string_view utf8) {
  if (fonts_ != nullptr) fonts_->note_text(utf8);
  // Unlike in text, the size is needed even without a recording, because both the position and the
  // returned box depend on it.
  ImVec2 size = ImGui::CalcTextSize(utf8.data(), utf8.data() + utf8.size());
  Point at{aligned(anchor.x, size.x, horizontal), aligned(anchor.y, size.y, vertical)};
  draw_text(ImGui::GetFont(), ImGui::GetFontSize(), at, color, utf8, {size.x, size.y}, {});
  return {at.x, at.y, at.x + size.x, at.y + size.y};
}

Rect Painter::text_aligned(Point anchor, Align horizontal, Align vertical, Color32 color,
                           std::string_view utf8, const FontId& font) {
  ImFont* im_font = font_for(font, utf8);
  ImVec2 size =
      im_font->CalcTextSizeA(font.size, FLT_MAX, 0.0f, utf8.data(), utf8.data() + utf8.size());
  Point at{aligned(anchor.x, size.x, horizontal), aligned(anchor.y, size.y, vertical)};
  draw_text(im_font, font.size, at, color, utf8, {size.x, size.y}, font);
  return {at.x, at.y, at.x + size.x, at.y + size.y};
}

void Painter::polyline(std::span<const Point> points, Color32 color, float width, bool closed) {
  // Fewer than two points make no segment, so nothing is drawn or recorded.
  if (points.size() < 2) return;
  std::vector<ImVec2> im;
  im.reserve(points.size());
  for (Point p : points) im.emplace_back(p.x, p.y);
  list_->AddPolyline(im.data(), static_cast<int>(im.size()), color.to_straight_u32(),
                     closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
  record({PaintOp::Kind::Polyline,
          bounds(points),
          color,
          width,
          {},
          std::vector<Point>(points.begin(), points.end()),
          {}});
}

void Painter::bezier(Point p0, Point control, Point p1, Color32 color, float width) {
  list_->AddBezierQuadratic(ImVec2(p0.x, p0.y), ImVec2(control.x, control.y), ImVec2(p1.x, p1.y),
                            color.to_straight_u32(), width);
  Point points[] = {p0, control, p1};
  // The box includes the control point, so it can be larger than the curve. From (0, 0) through
  // control (5, 10) to (10, 0) the box is 10 high, while the curve peaks at y = 5.
  record({PaintOp::Kind::Bezier, bounds(points), color, width, {}, {p0, control, p1}, {}});
}

void Painter::triangle_filled(Point a, Point b, Point c, Color32 color) {
  list_->AddTriangleFilled(ImVec2(a.x, a.y), ImVec2(b.x, b.y), ImVec2(c.x, c.y),
                           color.to_straight_u32());
  Point points[] = {a, b, c};
  record({PaintOp::Kind::TriangleFilled, bounds(points), color, 0.0f, {}, {a, b, c}, {}});
}

void Painter::image(void* texture, const Rect& rect, Point uv0, Point uv1, Color32 tint) {
  list_->AddImage(texture, ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1), ImVec2(uv0.x, uv0.y),
                  ImVec2(uv1.x, uv1.y), tint.to_straight_u32());
  record({PaintOp::Kind::Image, rect, tint, 0.0f, {}, {}, {}});
}

Painter::Clip Painter::clip(const Rect& rect) {
  // The final true intersects the rectangle with the current clip, so a nested clip can only
  // narrow it. The record below keeps the rectangle as given, not the intersection.
  list_->PushClipRect(ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1), true);
  record({PaintOp::Kind::Clip, rect, {}, 0.0f, {}, {}, {}});
  return Clip(list_);
}

// Pops whichever clip is on top of the list's stack, so clips must end in the reverse order of
// their creation. The end of a clip leaves no entry in the recording.
Painter::Clip::~Clip() { list_->PopClipRect(); }

}  // namespace varne
