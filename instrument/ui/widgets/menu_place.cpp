/*
 * Places a popup panel by trying the preferred side, flipping once if it overflows, then pushing
 * it into the area.
 */
#include "instrument/ui/widgets/menu_place.h"

#include <algorithm>

namespace dobrix::widgets {

varne::Rect place_menu(const varne::Rect& area, const varne::Rect& anchor, float width,
                       float height, bool above) {
  float top = 0.0f;
  if (above) {
    top = anchor.y0 - height;
    if (top < area.y0) top = anchor.y1;
  } else {
    top = anchor.y1;
    if (top + height > area.y1) top = anchor.y0 - height;
  }
  float left = anchor.x0;
  if (left + width > area.x1) left = area.x1 - width;
  left = std::max(area.x0, left);
  top = std::max(area.y0, top);
  // A 120-point panel in an area from 0 to 100 gets max(-20, 0) = 0, so it overflows at the
  // bottom.
  if (top + height > area.y1) top = std::max(area.y1 - height, area.y0);
  return {left, top, left + width, top + height};
}

}  // namespace dobrix::widgets
