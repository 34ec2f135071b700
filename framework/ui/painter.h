#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/font_id.h"

struct ImDrawList;
struct ImFont;

namespace varne {

// A position or a distance in logical points.
struct Point {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Point&) const = default;
};

// A rectangle in logical points: min corner inclusive, max corner exclusive.
struct Rect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  // Edges included, as hit testing counts them.
  bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool operator==(const Rect&) const = default;
};

struct PaintOp;
class UiContext;

// Where text sits against its anchor on one axis.
enum class Align : std::uint8_t { Min, Center, Max };

// Draws shapes into one ImGui draw list, in points. Colours arrive premultiplied and are handed to
// ImGui with straight alpha: its font atlas and anti-aliased edge fringes multiply by alpha again.
class Painter {
 public:
  // With `recording`, every call is also appended there (a test's record of the frame). Texts in
  // a given font take it from `fonts` (ImGui's current font at that size without one).
  explicit Painter(ImDrawList* list, std::vector<PaintOp>* recording = nullptr,
                   UiContext* fonts = nullptr)
      : list_(list), recording_(recording), fonts_(fonts) {}

  void rect_filled(const Rect& rect, Color32 color, float rounding = 0.0f);
  void rect_stroke(const Rect& rect, Color32 color, float width, float rounding = 0.0f);
  void line(float x0, float y0, float x1, float y1, Color32 color, float width);
  void circle_filled(float cx, float cy, float radius, Color32 color);
  // Text with its top-left corner at (x, y), in the current font or in `font`.
  void text(float x, float y, Color32 color, std::string_view utf8);
  void text(float x, float y, Color32 color, std::string_view utf8, const FontId& font);
  // Text placed against `anchor` (left, centre or right; top, centre or bottom) in the current
  // font or in `font`; answers the box it covers.
  Rect text_aligned(Point anchor, Align horizontal, Align vertical, Color32 color,
                    std::string_view utf8);
  Rect text_aligned(Point anchor, Align horizontal, Align vertical, Color32 color,
                    std::string_view utf8, const FontId& font);
  // A stroked polyline; `closed` joins the last point to the first.
  void polyline(std::span<const Point> points, Color32 color, float width, bool closed = false);
  // A quadratic Bézier curve from `p0` through the pull of `control` to `p1`, stroked.
  void bezier(Point p0, Point control, Point p1, Color32 color, float width);
  // A filled triangle, without stroke.
  void triangle_filled(Point a, Point b, Point c, Color32 color);
  // A texture (the renderer's id) stretched over `rect`, multiplied by `tint`.
  void image(void* texture, const Rect& rect, Point uv0 = {0, 0}, Point uv1 = {1, 1},
             Color32 tint = Color32::rgb(255, 255, 255));

  // Confines drawing to a rectangle (within the current clip) while it lives.
  class Clip {
   public:
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    ~Clip();

   private:
    friend class Painter;
    explicit Clip(ImDrawList* list) : list_(list) {}
    ImDrawList* list_;
  };
  [[nodiscard]] Clip clip(const Rect& rect);

  ImDrawList* draw_list() const { return list_; }

 private:
  void record(PaintOp op);
  // The font that draws `font` (noting what the atlas lacks for `utf8`).
  ImFont* font_for(const FontId& font, std::string_view utf8) const;
  void draw_text(ImFont* im_font, float size, Point at, Color32 color, std::string_view utf8,
                 Point box, std::optional<FontId> font);

  ImDrawList* list_;
  std::vector<PaintOp>* recording_;
  UiContext* fonts_;
};

}  // namespace varne
