#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/ui/font_cache.h"
#include "framework/ui/font_id.h"
#include "framework/ui/font_set.h"
#include "framework/ui/interactions.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/texture_set.h"
#include "framework/ui/ui_key.h"

struct ImFont;
struct ImGuiContext;

namespace varne {

// One ImGui context (one per opening of an editor) and what ImGui lacks: typed temporary memory,
// key claims behind a read-write lock, repaint requests, the pass's input and the font set.
// Entry points that touch ImGui make the context current themselves (ContextScope).
class UiContext {
 public:
  UiContext();
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  ImGuiContext* imgui() const { return imgui_; }

  // Temporary memory: values kept between passes, by id and type (id 0 for "by type alone"). The
  // key is 64 bits wide, for widget ids; `memory_id` keys keep their 32-bit values.
  template <class T>
  T* get_temp(std::uint64_t id = 0) {
    auto it = temp_.find({id, typeid(T)});
    return it == temp_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <class T>
  const T* get_temp(std::uint64_t id = 0) const {
    auto it = temp_.find({id, typeid(T)});
    return it == temp_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <class T>
  void insert_temp(std::uint64_t id, T value) {
    temp_[{id, typeid(T)}] = std::move(value);
  }
  template <class T>
  void remove_temp(std::uint64_t id = 0) {
    temp_.erase({id, typeid(T)});
  }

  // Keys the user interface keeps from the host, claimed during a pass and cleared by the window
  // handler right before the next: appends each key not yet claimed, in order.
  void claim_keys(std::span<const UiKey> keys);
  // Removes the claimed keys and shortcuts.
  void clear_claims();
  // Copies, empty when nothing is claimed.
  std::vector<UiKey> claimed_keys() const;
  // Nothing in this system claims shortcuts; the key filter reads the list all the same.
  std::vector<KeyShortcut> claimed_shortcuts() const;

  // Asks for another pass now; callable from any thread.
  void request_repaint() { request_repaint_after(std::chrono::nanoseconds::zero()); }
  // Asks for another pass after `delay` (the shortest request wins); callable from any thread.
  void request_repaint_after(std::chrono::nanoseconds delay);
  bool repaint_requested() const;
  // The pending request, cleared.
  std::optional<std::chrono::nanoseconds> take_repaint();

  // The fonts from the next pass on.
  void set_fonts(FontSet fonts);
  const std::optional<FontSet>& fonts() const { return fonts_.fonts(); }
  // Before a pass at `time` (seconds): builds the font atlas for the set (or ImGui's default
  // font) when it is not built for `pixels_per_point` and the set yet, or rebuilds it for the
  // sizes and code points earlier passes asked for (at most once in 250 ms). Needs the context
  // current.
  void prepare_fonts(float pixels_per_point, double time);
  // During a pass: the baked font that draws `font` (ImGui's font at its size in points, scaled
  // from the nearest baked size until a rebuild bakes this one). What the atlas lacks for it (the
  // size, code points of `text`) is noted for the next rebuild, and a pass is asked for then.
  ImFont* font_for(const FontId& font, std::string_view text);
  // Notes the code points of `text` (drawn in ImGui's current font) the atlas lacks.
  void note_text(std::string_view text);
  // Whether the atlas waits for a rebuild (new fonts, or sizes or code points a pass asked for).
  bool fonts_pending() const { return fonts_.pending(); }
  // Moves whenever the atlas is rebuilt, so a renderer knows to upload it again.
  std::uint64_t font_generation() const { return font_generation_; }

  // The pictures registered in this context (`Ui::register_texture`), for renderers to upload.
  TextureSet& textures() { return textures_; }
  const TextureSet& textures() const { return textures_; }

  // The input of the pass that runs (or ran last); its events are those the pass took.
  const PassInput& input() const { return input_; }

  // Interactive rectangles, focus and the frame's pointer and key queries.
  Interactions& interactions() { return interactions_; }
  const Interactions& interactions() const { return interactions_; }

  // Recording mode: the painters of each pass also keep their calls, readable until the next.
  void set_paint_recording(bool on) { recording_ = on; }
  std::vector<PaintOp>* paint_record() { return recording_ ? &recorded_ : nullptr; }
  const std::vector<PaintOp>& recorded_ops() const { return recorded_; }

 private:
  friend struct PassRunner;

  // How long until the atlas may be rebuilt for what the passes asked for.
  std::chrono::nanoseconds rebuild_wait() const;

  ImGuiContext* imgui_ = nullptr;
  std::map<std::pair<std::uint64_t, std::type_index>, std::any> temp_;
  mutable std::shared_mutex claims_mutex_;
  std::vector<UiKey> claims_;
  std::vector<KeyShortcut> shortcuts_;
  std::atomic<std::int64_t> repaint_ns_;
  FontCache fonts_;
  std::uint64_t font_generation_ = 0;
  TextureSet textures_;
  PassInput input_;
  Interactions interactions_;
  bool recording_ = false;
  std::vector<PaintOp> recorded_;
  std::vector<UiEvent> deferred_;
  std::optional<double> last_time_;
};

// The id of a temporary memory entry known by a text key (such as "varne-ui.refuse-drop").
std::uint32_t memory_id(std::string_view key);

// A fresh context for an editor opening: no ini or log files, the cursor left alone, and no
// keyboard or wheel zoom of the fonts, so no key combination rescales the editor.
std::unique_ptr<UiContext> new_ui_context();

}  // namespace varne
