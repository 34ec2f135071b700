/*
 * Makes mouse cursors on demand and puts them on the window whose frame is running. A request
 * finds that window, then takes the icon's cursor from a cache or creates it, either as a GLFW
 * standard shape or from a 16 by 16 image made here. Those images come from character grids or
 * from a computed ring and slash, and both pass through the same RGBA buffer on their way to GLFW.
 */
#include "framework/ui/gui/glfw_cursor.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/ui/gui/glfw_init.h"
#include "framework/ui/gui/shell_window.h"

namespace varne {
namespace {

constexpr int kSide = 16;
using Picture = std::array<std::string_view, kSide>;

// '#' black outline, '.' white fill, ' ' transparent; one character per pixel.
constexpr Picture kOpenHand = {
    "       ##       ",  //
    "   ## #..###    ",  //
    "  #..##..#..#   ",  //
    "  #..##..#..# # ",  //
    "   #..#..#..##.#",  //
    "   #..#..#..#..#",  //
    " ## #.......#..#",  //
    "#..##..........#",  //
    "#...#.........# ",  //
    " #............# ",  //
    "  #...........# ",  //
    "  #..........#  ",  //
    "   #.........#  ",  //
    "    #.......#   ",  //
    "     #......#   ",  //
    "     #......#   ",  //
};

// Each row must be exactly 16 characters, since the conversion indexes every column without
// checking the length.
constexpr Picture kClosedHand = {
    "                ",  //
    "                ",  //
    "                ",  //
    "    ## ## ##    ",  //
    "   #..#..#..##  ",  //
    "   #........#.# ",  //
    "    #.........# ",  //
    "   ##.........# ",  //
    "  #...........# ",  //
    "  #...........# ",  //
    "   #.........#  ",  //
    "    #........#  ",  //
    "     #.......#  ",  //
    "     #......#   ",  //
    "     #......#   ",  //
    "                ",  //
};

// Starts out fully transparent. Pixels run row by row from the top, four bytes each, so x = 3, y =
// 2 begins at byte (2 * 16 + 3) * 4 = 140.
struct Pixels {
  std::vector<unsigned char> rgba = std::vector<unsigned char>(kSide * kSide * 4, 0);
  void set(int x, int y, unsigned char value) {
    unsigned char* p = rgba.data() + (y * kSide + x) * 4;
    p[0] = p[1] = p[2] = value;
    p[3] = 255;
  }
};

Pixels from_picture(const Picture& picture) {
  Pixels out;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const char c = picture[y][x];
      if (c != ' ') out.set(x, y, c == '#' ? 0 : 255);
    }
  }
  return out;
}

// A black ring with a slash from its top left to its bottom right, outlined in white so that it
// shows on dark and light backgrounds alike.
Pixels not_allowed() {
  // Midway between pixels 7 and 8, which centres the shape on columns and rows 0 to 15.
  constexpr float kCentre = 7.5f;
  const auto ink = [&](int x, int y) {
    const float dx = static_cast<float>(x) - kCentre;
    const float dy = static_cast<float>(y) - kCentre;
    const float d = std::sqrt(dx * dx + dy * dy);
    // On row 7 this takes x = 1 and 2 (distances about 6.5 and 5.5) and, mirrored, 13 and 14,
    // leaving column 0 free for the white outline.
    const bool ring = d >= 4.6f && d <= 6.6f;
    // The difference dx - dy equals x - y, a whole number, so the slash is three pixels wide in a
    // row. Its limit of 5.0 reaches past the ring's inner edge at 4.6, so the two join.
    const bool slash = d <= 5.0f && std::abs(dx - dy) <= 1.5f;
    return ring || slash;
  };
  Pixels out;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (ink(x, y)) {
        out.set(x, y, 0);
        continue;
      }
      bool edge = false;
      // Neighbours may lie outside the image (-1 or 16); that is harmless because ink only
      // computes and reads no pixel.
      for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = x - 1; nx <= x + 1; ++nx) edge |= ink(nx, ny);
      }
      if (edge) out.set(x, y, 255);
    }
  }
  return out;
}

GLFWcursor* image_cursor(const Pixels& pixels) {
  // GLFW copies the pixels.
  GLFWimage image{kSide, kSide, const_cast<unsigned char*>(pixels.rgba.data())};
  // The hotspot is pixel (8, 8), the middle of the image.
  return glfwCreateCursor(&image, kSide / 2, kSide / 2);
}

GLFWcursor* make_cursor(CursorIcon icon) {
  switch (icon) {
    case CursorIcon::Default:
      return glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    case CursorIcon::Text:
      return glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    case CursorIcon::ResizeHorizontal:
      return glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
    case CursorIcon::ResizeVertical:
      return glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    case CursorIcon::PointingHand:
      return glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    case CursorIcon::Grab:
      return image_cursor(from_picture(kOpenHand));
    case CursorIcon::Grabbing:
      return image_cursor(from_picture(kClosedHand));
    case CursorIcon::NotAllowed:
      return image_cursor(not_allowed());
  }
  return nullptr;
}

}  // namespace

GLFWcursor* GlfwCursor::cursor(CursorIcon icon) {
  const auto index = static_cast<std::size_t>(icon);
  if (index >= cursors_.size() || !glfw_ready()) return nullptr;
  // A failed creation leaves the slot null, so the next request for that icon tries again.
  if (cursors_[index] == nullptr) cursors_[index] = make_cursor(icon);
  return cursors_[index];
}

void GlfwCursor::show(CursorIcon icon) {
  ShellWindow* window = ShellWindow::framing();
  if (window == nullptr) return;
  // A cursor GLFW could not make leaves the window's cursor as it was.
  if (GLFWcursor* c = cursor(icon)) glfwSetCursor(window->native(), c);
}

std::shared_ptr<GlfwCursor> glfw_cursor() {
  // Its cursors stay with GLFW (never terminated) even when this goes at exit.
  static const std::shared_ptr<GlfwCursor> cursor = std::make_shared<GlfwCursor>();
  return cursor;
}

}  // namespace varne
