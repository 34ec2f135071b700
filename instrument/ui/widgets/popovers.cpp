/*
 * Draws the questions and notices in immediate mode: each call measures its texts, lays them out,
 * paints them and judges this frame's input against the same rectangles. The ones with buttons go
 * through one shared routine, which answers with a button index, and then turn that index into a
 * byte code or a bool. Nothing is kept between frames here, so the caller holds the open state.
 * The busy note has no buttons and reads no input.
 */
#include "instrument/ui/widgets/popovers.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/popover.h"
#include "instrument/ui/widgets/popover_layout.h"
#include "instrument/ui/widgets/popover_parts.h"

namespace dobrix::widgets {
namespace {

// Filled by position in the calls below, so the order of the fields matters. The texts are views
// and spans: what they refer to must live until the call returns, as the callers' local arrays do.
struct ButtonPopover {
  std::string_view id;
  Placement placement = Placement::AboveAnchor;
  varne::Rect anchor;
  std::span<const std::string_view> lines;
  varne::Color32 line_color;
  std::span<const std::string_view> labels;
  // Colours the button at index 0 alone; the others take the theme's text colour.
  varne::Color32 first_color;
  // The answer of Escape and of a click outside.
  std::size_t cancel = 0;
  // A click the toolkit reports without a position counts at the anchor's centre, else at the
  // popover's.
  bool click_at_anchor = true;
  // Lines too wide for the window are shortened in the middle (they name files).
  bool fit_lines = false;
};

// Draws the popover and answers with a button's index, the cancelling index, or none.
std::optional<std::size_t> button_popover(const varne::Ui& ui, const ButtonPopover& p, bool fresh,
                                          bool escape) {
  PopoverSpec spec;
  for (const std::string_view line : p.lines) spec.lines.push_back(popover_text_width(ui, line));
  for (const std::string_view label : p.labels) {
    spec.labels.push_back(popover_text_width(ui, label));
  }
  spec.placement = p.placement;
  spec.anchor = p.anchor;
  spec.area = ui.rect();
  spec.scale = theme::scale();
  // Leaves room for both margins: an 800-point area at scale 1 allows 760 of content, unless the
  // button row is wider.
  if (p.fit_lines) spec.max_content = spec.area.width() - 2.0f * POPOVER_MARGIN * spec.scale;
  const PopoverLayout layout = layout_popover(spec);

  // Painted first, since the texts go on top of the panel's fill.
  paint_popover(ui, layout.rect, varne::WidgetId::of(p.id));
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    const std::string_view line = p.lines[i];
    centred_text(ui, layout.lines[i],
                 p.fit_lines ? fit_middle(ui, line, layout.content_width) : std::string(line),
                 p.line_color);
  }
  for (std::size_t j = 0; j < p.labels.size(); ++j) {
    popover_button(ui, layout.buttons[j], p.labels[j], j == 0 ? p.first_color : theme::TEXT);
  }

  // Escape is looked at before anything else, so it cancels even in the opening frame. A fresh
  // popover without Escape stops here, so the click that opened it cannot press a button that
  // happens to appear under the pointer.
  if (fresh || escape) return escape ? std::optional(p.cancel) : std::nullopt;
  // An anchored popover lies wholly above or below its anchor, so the anchor's centre counts as
  // outside and cancels. The popover's own centre falls above the button row when there is text:
  // with two lines at scale 1 the centre is 57 down and the row starts at 68, so the popover stays
  // open.
  const std::optional<varne::Point> at =
      click_position(ui, centre_of(p.click_at_anchor ? p.anchor : layout.rect));
  if (!at) return std::nullopt;
  for (std::size_t j = 0; j < layout.buttons.size(); ++j) {
    if (layout.buttons[j].contains(*at)) return j;
  }
  // Tested after the buttons; a click on the panel between or around them gives no answer.
  if (!layout.rect.contains(*at)) return p.cancel;
  return std::nullopt;
}

// `none` must differ from every button index in use: 2 serves for two buttons, but not for three.
std::uint8_t code_of(std::optional<std::size_t> answer, std::uint8_t none) {
  return answer ? static_cast<std::uint8_t>(*answer) : none;
}

}  // namespace

std::uint8_t confirm(const varne::Ui& ui, const varne::Rect& anchor, std::string_view message,
                     std::string_view first, std::string_view second, varne::Color32 first_color,
                     bool fresh, bool escape) {
  const std::array<std::string_view, 1> lines = {message};
  const std::array<std::string_view, 2> labels = {first, second};
  // The trailing 1 and true are the cancelling index and the anchor fallback. Line fitting stays
  // off, so a long message widens the popover instead of being shortened.
  return code_of(button_popover(ui,
                                {"dobrix-confirm", Placement::AboveAnchor, anchor, lines,
                                 theme::TEXT_DIM, labels, first_color, 1, true},
                                fresh, escape),
                 CONFIRM_NO_ANSWER);
}

std::uint8_t confirm_learn(const varne::Ui& ui, const varne::Rect& anchor,
                           std::string_view message, std::string_view first,
                           std::string_view second, std::string_view third,
                           varne::Color32 first_color, bool fresh, bool escape) {
  const std::array<std::string_view, 1> lines = {message};
  const std::array<std::string_view, 3> labels = {first, second, third};
  // Index 2 is a real answer here, the cancelling one, so no answer needs a code of its own.
  return code_of(button_popover(ui,
                                {"dobrix-confirm-learn", Placement::AboveAnchor, anchor, lines,
                                 theme::TEXT_DIM, labels, first_color, 2, true},
                                fresh, escape),
                 LEARN_NO_ANSWER);
}

bool notice(const varne::Ui& ui, const varne::Rect& anchor, std::span<const std::string_view> lines,
            std::string_view button, bool fresh, bool escape) {
  const std::array<std::string_view, 1> labels = {button};
  // The button and the cancelling answer are both index 0, so only whether there was an answer
  // matters.
  return button_popover(ui,
                        {"dobrix-wav-warn", Placement::AboveAnchor, anchor, lines, theme::TEXT,
                         labels, theme::TEXT, 0, false, true},
                        fresh, escape)
      .has_value();
}

bool scale_warning(const varne::Ui& ui, bool fresh, bool escape) {
  const std::array<std::string_view, 2> lines = {"This scale would outsize the screen.",
                                                 "The choice was cancelled."};
  const std::array<std::string_view, 1> labels = {"[ok]"};
  // The anchor plays no part in centred placement, and the click fallback is set to use the
  // popover's centre instead.
  return button_popover(ui,
                        {"dobrix-scale-warn", Placement::Centred, ui.rect(), lines, theme::TEXT,
                         labels, theme::TEXT, 0, false},
                        fresh, escape)
      .has_value();
}

void busy_note(const varne::Ui& ui, const varne::Rect& anchor, std::string_view text) {
  PopoverSpec spec;
  spec.lines = {popover_text_width(ui, text)};
  spec.anchor = anchor;
  spec.area = ui.rect();
  spec.scale = theme::scale();
  // Without labels the layout drops the button row and its gap: one line makes 20 + 18 + 20 = 58
  // points at scale 1.
  const PopoverLayout layout = layout_popover(spec);
  paint_popover(ui, layout.rect, varne::WidgetId::of("dobrix-wav-loading"));
  centred_text(ui, layout.lines[0], text, theme::TEXT_DIM);
}

}  // namespace dobrix::widgets
