/*
 * Lays out, paints and answers one popover in a single call per frame, keeping no record of
 * whether it is open: the caller learns from the result when to drop it. The short overload
 * supplies the shared logo and link opener and hands over to the long one. There the row texts are
 * measured into a spec, the layout made from it gives the rectangles, and clicks are tested
 * against those same rectangles and the box of the drawn link.
 */
#include "instrument/ui/widgets/about.h"

#include <array>
#include <optional>
#include <string>

#include "framework/ui/texture_set.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "framework/utils/url_opener.h"
#include "instrument/ui/strings/running_form.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/about_mark.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/popover.h"
#include "instrument/ui/widgets/popover_layout.h"
#include "instrument/ui/widgets/popover_parts.h"

namespace dobrix::widgets {
namespace {

constexpr std::string_view kClose = "[close]";
// Index of `ABOUT_HOST` in `rows`. It must move with that entry, since the underline, the hand
// cursor and the click target all follow it.
constexpr std::size_t kLinkRow = 1;
constexpr std::string_view kMarkName = "dobrix-about-mark";

// The form the program runs in does not change while it runs.
const std::string& running_form() {
  static const std::string form = strings::about::plugin_mode();
  return form;
}

// The logo's texture in this context, registered the first time.
varne::TextureHandle mark_texture(const varne::Ui& ui, const varne::RgbaImage& logo) {
  const std::uint64_t key = varne::WidgetId::of(kMarkName).value();
  // Looked up before registering, so that later frames in the same context reuse the handle
  // instead of registering the image again.
  if (const auto* known = ui.context().get_temp<varne::TextureHandle>(key)) return *known;
  const varne::TextureHandle handle =
      ui.register_texture(kMarkName, logo, varne::TextureFilter::Linear);
  ui.context().insert_temp(key, handle);
  return handle;
}

}  // namespace

bool about(const varne::Ui& ui, const varne::Rect& anchor, bool fresh, bool escape) {
  static varne::XdgUrlOpener opener;
  const std::optional<varne::RgbaImage>& logo = about_mark::CELL.get();
  return about(ui, anchor, fresh, escape, logo ? &*logo : nullptr, opener);
}

bool about(const varne::Ui& ui, const varne::Rect& anchor, bool fresh, bool escape,
           const varne::RgbaImage* logo, varne::UrlOpener& opener) {
  // Empty entries still get a layout line each and so act as spacing. The view of `running_form()`
  // stays valid because it refers to a static string.
  const std::array<std::string_view, 9> rows = {
      "Ostrel Instruments", ABOUT_HOST, "", "Dobrix", "", "v. 1.0.0 (8c111c7)", "intel",
      running_form(),       "",
  };
  const bool with_logo = logo != nullptr && logo->width > 0 && logo->height > 0;

  PopoverSpec spec;
  for (const std::string_view row : rows) spec.lines.push_back(popover_text_width(ui, row));
  spec.labels = {popover_text_width(ui, kClose)};
  spec.gap_before_buttons = false;
  // Height over width, so a 42 × 42 logo gives 1; `with_logo` has already ruled out a zero width.
  spec.picture_aspect =
      with_logo ? static_cast<float>(logo->height) / static_cast<float>(logo->width) : 0.0f;
  spec.placement = Placement::BelowAnchor;
  spec.anchor = anchor;
  spec.area = ui.rect();
  spec.scale = theme::scale();
  const PopoverLayout layout = layout_popover(spec);

  paint_popover(ui, layout.rect, varne::WidgetId::of("dobrix-about"));
  if (with_logo) ui.painter().image(mark_texture(ui, *logo).texture_id(), layout.picture);
  varne::Rect link;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const varne::Rect box = centred_text(ui, layout.lines[i], rows[i], theme::TEXT);
    if (i == kLinkRow) {
      link = box;
      // The underline sits on the text's last pixel row above the line's bottom.
      const float y = box.y1 - 1.5f;
      ui.painter().line(box.x0, y, box.x1, y, theme::TEXT, 1.0f);
    }
  }
  popover_button(ui, layout.buttons[0], kClose, theme::TEXT);
  hand_hover(ui, link);

  // Escape is answered first. Otherwise the opening frame ignores clicks, so the click that opened
  // the box cannot also close it.
  if (fresh || escape) return escape;
  const std::optional<varne::Point> at = click_position(ui, centre_of(anchor));
  if (!at) return false;
  if (link.contains(*at)) {
    opener.open(ABOUT_URL);
    return false;
  }
  if (layout.buttons[0].contains(*at)) return true;
  return !layout.rect.contains(*at);
}

}  // namespace dobrix::widgets
