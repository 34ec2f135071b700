#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/ui/ui_pass.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace varne {
namespace {

// The toolkit's ids are 32 bits: the field's 64-bit id folded.
ImGuiID toolkit_id(WidgetId id) { return static_cast<ImGuiID>(id.value() ^ (id.value() >> 32)); }

// What the field's callback works on.
struct FieldBuffer {
  std::string* text;
  const std::function<std::string(std::string_view)>* filter;
};

// Grows the caller's string as the toolkit writes into it, and rewrites each edit through the
// filter inside the toolkit's own copy, which is what the field shows while it has the keyboard.
int field_callback(ImGuiInputTextCallbackData* data) {
  auto* buffer = static_cast<FieldBuffer*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    buffer->text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = buffer->text->data();
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit && *buffer->filter) {
    std::string_view typed(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    std::string kept = (*buffer->filter)(typed);
    if (kept != typed) {
      data->DeleteChars(0, data->BufTextLen);
      data->InsertChars(0, kept.data(), kept.data() + kept.size());
    }
  }
  return 0;
}

// Draws the toolkit's widgets in a chosen font while it lives: the baked font scaled to the size
// asked for (a baked font of another size stands in until the atlas has this one).
class ScopedFont {
 public:
  ScopedFont(ImFont* font, float points)
      : font_(font),
        scale_(std::exchange(font->Scale,
                             points / (font->FontSize * ImGui::GetIO().FontGlobalScale))) {
    ImGui::PushFont(font_);
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
  // The scale goes back first: popping sets the size of the font beneath, maybe this one.
  ~ScopedFont() {
    font_->Scale = scale_;
    ImGui::PopFont();
  }

 private:
  ImFont* font_;
  float scale_;
};

// Whether the field had the keyboard at the end of its last frame, and whether a select-all
// asked for waits for the keyboard to arrive.
struct TextEditFocus {
  bool focused = false;
  bool select_pending = false;
};

}  // namespace

TextEditResponse Ui::text_edit(WidgetId id, std::string& text, const TextEditStyle& style) const {
  ImGuiIO& io = ImGui::GetIO();
  ImGui::PushOverrideID(toolkit_id(id));
  ImGuiID gid = ImGui::GetID("##text");
  ImGui::PopID();
  Interactions& interactions = context_.interactions();
  std::optional<ScopedFont> font;
  if (style.font) font.emplace(context_.font_for(*style.font, text), style.font->size);

  float width = std::max(style.width.value_or(rect_.width()), 1.0f);
  float x = rect_.x0;
  if (style.centered) {
    float needed = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x +
                   2.0f * ImGui::GetStyle().FramePadding.x + 1.0f;
    if (needed < width) {
      x += (width - needed) * 0.5f;
      width = needed;
    }
  }
  Rect field{x, rect_.y0, x + width, rect_.y0 + ImGui::GetFrameHeight()};
  interactions.interact(id, field, Sense{true, false, false});

  bool was_active = ImGui::GetActiveID() == gid;
  // A press on the field that a later-registered rectangle covers belongs to that rectangle.
  std::optional<Point> pointer = interactions.hover_pos();
  bool blocked = io.MouseClicked[0] && pointer && field.contains(*pointer) &&
                 interactions.top_at(*pointer) != id;
  // The toolkit reverts the text on Escape; the typed text is kept instead.
  bool escape = was_active && interactions.key_pressed(UiKey::Escape);
  std::string typed = escape ? text : std::string();

  // The toolkit gives a requested keyboard a frame or more later, and selects all only when the
  // flag is there in the frame the field takes it: a field it saw last keeps its old cursor
  // otherwise, and typing into a second opening would add to the text instead of replacing it.
  TextEditFocus* focus = context_.get_temp<TextEditFocus>(id.value());
  bool before = focus != nullptr && focus->focused;
  bool select_pending = style.select_all || (focus != nullptr && focus->select_pending);

  if (style.request_focus) ImGui::SetKeyboardFocusHere();
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
  if (select_pending) flags |= ImGuiInputTextFlags_AutoSelectAll;
  if (style.filter) flags |= ImGuiInputTextFlags_CallbackEdit;

  ImGui::SetCursorScreenPos(ImVec2(field.x0, field.y0));
  ImGui::SetNextItemWidth(width);
  if (style.color) ImGui::PushStyleColor(ImGuiCol_Text, style.color->to_straight_u32());
  ImGui::PushOverrideID(toolkit_id(id));
  bool clicked = io.MouseClicked[0];
  if (blocked) io.MouseClicked[0] = false;
  TextEditResponse response;
  FieldBuffer buffer{&text, &style.filter};
  response.changed =
      ImGui::InputText("##text", text.data(), text.capacity() + 1, flags, &field_callback, &buffer);
  io.MouseClicked[0] = clicked;
  ImGui::PopID();
  if (style.color) ImGui::PopStyleColor();

  // Typed characters may need glyphs the atlas lacks.
  if (response.changed) context_.note_text(text);

  bool active = ImGui::GetActiveID() == gid;
  if (blocked && active) {
    // Pressing the covering rectangle is a press elsewhere.
    ImGui::ClearActiveID();
    active = false;
  }
  if (escape && !active) {
    response.changed = response.changed || text != typed;
    text = std::move(typed);
  }

  response.has_focus = active;
  response.gained_focus = active && !before;
  response.lost_focus = !active && before;
  context_.insert_temp(id.value(), TextEditFocus{active, select_pending && !active});
  if (active) interactions.set_focus(std::nullopt);
  return response;
}

}  // namespace varne
