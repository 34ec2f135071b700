#pragma once

#include <string_view>

#include "framework/ui/painter.h"
#include "framework/ui/rgba_image.h"

namespace varne {
class Ui;
class UrlOpener;
}  // namespace varne

namespace dobrix::widgets {

// The maker's site as the about box shows and opens it.
inline constexpr std::string_view ABOUT_HOST = "ostrel.example";
inline constexpr std::string_view ABOUT_URL = "https://ostrel.example/?utm_source=dobrix";

// The about box under the anchor (above it near the bottom): the maker's logo, name and site
// link, the product, its version and build, the processor family and the form the program runs
// in, and "[close]". True when closed in this frame ("[close]", a click outside, Escape even in
// the frame that opened it). A click on the link opens the site and keeps the box open.
bool about(const varne::Ui& ui, const varne::Rect& anchor, bool fresh, bool escape);

// The same with the logo (none: a box without one) and the opener of the link given.
bool about(const varne::Ui& ui, const varne::Rect& anchor, bool fresh, bool escape,
           const varne::RgbaImage* logo, varne::UrlOpener& opener);

}  // namespace dobrix::widgets
