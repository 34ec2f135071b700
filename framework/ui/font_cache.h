#pragma once

#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/ui/font_id.h"
#include "framework/ui/font_set.h"

struct ImFont;
struct ImFontAtlas;

namespace varne {

// What a context's font atlas holds and what its passes asked for. The atlas bakes each family
// at each size in device pixels that a pass asked for, over the code points texts have used so
// far; a size or code point it lacks is drawn with what it has (the nearest size of the family,
// the fallback glyph) until the next rebuild, which runs before a later pass.
class FontCache {
 public:
  // While passes keep asking for new sizes (a scale moving every frame), the atlas is rebuilt at
  // most this often.
  static constexpr double kRebuildInterval = 0.25;  // seconds

  // The fonts from the next rebuild on (at the next `prepare`); none means ImGui's own font.
  void set_fonts(std::optional<FontSet> fonts);
  const std::optional<FontSet>& fonts() const { return fonts_; }

  // Before a pass at time `now` (seconds): rebuilds the atlas when it must (first build, new
  // fonts, other pixels per point) or may (passes asked for what it lacks, and the last such
  // rebuild is `kRebuildInterval` behind). True when it rebuilt.
  bool prepare(ImFontAtlas& atlas, float pixels_per_point, double now);

  // The baked font that draws `font` in this pass: the family at its size, else the family's
  // nearest baked size, else the default font. Notes the size and the code points of `text`
  // the atlas lacks.
  ImFont* choose(const FontId& font, std::string_view text);
  // Notes the code points of `text` the atlas lacks (text drawn in ImGui's current font).
  void note_text(std::string_view text);

  // Whether a rebuild waits (new fonts, or something noted), and in how many seconds from `now`
  // it may run.
  bool pending() const { return forced_ || wanted_; }
  double wait(double now) const;

  // The proportional family at the set's size, as ImGui's default font.
  ImFont* default_font() const { return default_; }

  // Takes the font bytes lent to the atlas back from it, so that clearing or destroying it frees
  // only what it allocated. Before the atlas (or its context) goes.
  void lend_back(ImFontAtlas& atlas);

 private:
  struct Asked {
    FontFamily family;
    float pixels = 0.0f;
  };
  struct Baked {
    FontFamily family;
    float pixels = 0.0f;
    ImFont* font = nullptr;
    bool used = false;  // chosen at its own size since the rebuild
  };

  float pixels_for(float points) const;
  FontFamily baked_family(const FontFamily& family) const;
  void build(ImFontAtlas& atlas);
  bool bake(ImFontAtlas& atlas, std::vector<Asked> keys);
  void build_ranges();

  std::optional<FontSet> fonts_;
  std::optional<FontSet> baked_fonts_;  // the set the atlas was built from
  bool unreadable_ = false;             // FreeType refused the set: ImGui's own font stands in
  bool forced_ = true;
  bool wanted_ = false;
  float pixels_per_point_ = 0.0f;
  std::optional<double> last_wanted_build_;
  std::vector<Baked> baked_;
  std::vector<Asked> this_pass_;
  std::vector<Asked> last_pass_;
  std::bitset<0x10000> covered_;
  bool covered_init_ = false;
  std::vector<const void*> lent_;       // static font bytes the atlas holds as if it owned them
  std::vector<unsigned short> ranges_;  // ImWchar pairs, 0-terminated; the atlas keeps a pointer
  ImFont* default_ = nullptr;
};

}  // namespace varne
