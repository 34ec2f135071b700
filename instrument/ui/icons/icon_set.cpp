/*
 * Hands out icon geometry from one flat array of process-wide cells. An icon is mapped to its
 * cell, the first request for that cell loads it under a once flag, and later requests get the
 * same stored object. Loading prefers a replacement text over the embedded one. A failed parse is
 * stored as the fallback like any other result, so it is not tried or reported again.
 */
#include "instrument/ui/icons/icon_set.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "dobrix_assets_embedded.h"
#include "instrument/ui/icons/icon_seam.h"
#include "instrument/ui/icons/parse.h"

namespace dobrix::icons {
namespace {

// These counts fix the cell layout: waves take cells 0 to 8 and LFO shapes 9 to 15. They must
// agree with the number and order of the rows in icon_texts().
constexpr std::size_t kOscIcons = 9;  // Wave
constexpr std::size_t kLfoIcons = 7;  // LfoShape
constexpr std::size_t kIcons = kOscIcons + kLfoIcons;

struct IconText {
  std::string_view text;
  // How the failure line names the asset, whatever the build folder.
  std::string_view asset;
};

// In cell order: the oscillator waves, then the LFO shapes.
const std::array<IconText, kIcons>& icon_texts() {
  static const std::array<IconText, kIcons> texts = {{
      {assets::icons_osc_sin_svg, "../../../../assets/icons/osc/sin.svg"},
      {assets::icons_osc_sqr_svg, "../../../../assets/icons/osc/sqr.svg"},
      {assets::icons_osc_saw_svg, "../../../../assets/icons/osc/saw.svg"},
      {assets::icons_osc_tri_svg, "../../../../assets/icons/osc/tri.svg"},
      {assets::icons_osc_white_svg, "../../../../assets/icons/osc/white.svg"},
      {assets::icons_osc_pink_svg, "../../../../assets/icons/osc/pink.svg"},
      {assets::icons_osc_wav_svg, "../../../../assets/icons/osc/wav.svg"},
      {assets::icons_osc_phy_svg, "../../../../assets/icons/osc/phy.svg"},
      {assets::icons_osc_phx_svg, "../../../../assets/icons/osc/phx.svg"},
      {assets::icons_lfo_sin_svg, "../../../../assets/icons/lfo/sin.svg"},
      {assets::icons_lfo_sqr_svg, "../../../../assets/icons/lfo/sqr.svg"},
      {assets::icons_lfo_ramp_svg, "../../../../assets/icons/lfo/ramp.svg"},
      {assets::icons_lfo_saw_svg, "../../../../assets/icons/lfo/saw.svg"},
      {assets::icons_lfo_tri_svg, "../../../../assets/icons/lfo/tri.svg"},
      {assets::icons_lfo_sh_svg, "../../../../assets/icons/lfo/sh.svg"},
      {assets::icons_lfo_sg_svg, "../../../../assets/icons/lfo/sg.svg"},
  }};
  return texts;
}

// Set 0 uses the index as it stands and any other set adds 9, so set 1 with index 2 is cell 11,
// the ramp. An index past its set gives none, which callers must test before they index an array.
std::optional<std::size_t> cell_of(Icon icon) {
  if (icon.set == 0) {
    if (icon.index < kOscIcons) return icon.index;
  } else if (icon.index < kLfoIcons) {
    return kOscIcons + icon.index;
  }
  return std::nullopt;
}

// The size is positive, as for a parsed view box, but there are no strokes to draw.
Geom fallback() { return Geom{{}, {0.0f, 0.0f}, {32.0f, 16.0f}}; }

// Texts that tests put in place of the embedded ones.
struct Replacements {
  // Guards texts, since one thread may set a replacement while another loads an icon.
  std::mutex mutex;
  std::array<std::optional<std::string>, kIcons> texts;
};

Replacements& replacements() {
  static auto* r = new Replacements();  // never freed: read until the process ends
  return *r;
}

// Counts attempts, so a failed parse counts too. Relaxed order is enough because no other data is
// published through this counter.
std::atomic<std::uint64_t> icon_parses{0};

Geom load(std::size_t cell) {
  const IconText& embedded = icon_texts()[cell];
  // Copied out under the lock, so that parsing and printing run without holding it and a later
  // replacement cannot change the text being read.
  std::optional<std::string> replaced;
  {
    Replacements& r = replacements();
    std::lock_guard<std::mutex> lock(r.mutex);
    replaced = r.texts[cell];
  }
  icon_parses.fetch_add(1, std::memory_order_relaxed);
  Fallible<Geom> parsed = parse(replaced ? std::string_view(*replaced) : embedded.text);
  if (parsed) return std::move(parsed).value();
  // One write, so that lines from other threads cannot split it.
  const std::string line = "dobrix: " + std::string(embedded.asset) + " (" + parsed.error() + ")\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return fallback();
}

// A once_flag can be neither copied nor moved, so the cells are built in place in their array and
// stay there.
struct Cell {
  std::once_flag once;
  Geom geom;
};

}  // namespace

const Geom& geometry(Icon icon) {
  // Set once on first use and kept, never freed, for the life of the process.
  static auto* cells = new std::array<Cell, kIcons>();
  static const Geom* const empty = new Geom(fallback());
  const std::optional<std::size_t> cell = cell_of(icon);
  if (!cell) return *empty;
  Cell& c = (*cells)[*cell];
  // call_once also makes the finished geometry visible to the threads that waited. If load()
  // throws, the flag stays unset and the next call tries again.
  std::call_once(c.once, [&] { c.geom = load(*cell); });
  return c.geom;
}

namespace seam {

// Keeps its own copy, so the caller's text may go away after the call. An icon outside its set is
// ignored.
void replace_text(Icon icon, std::string_view text) {
  const std::optional<std::size_t> cell = cell_of(icon);
  if (!cell) return;
  Replacements& r = replacements();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.texts[*cell] = std::string(text);
}

std::uint64_t parse_count() { return icon_parses.load(std::memory_order_relaxed); }

}  // namespace seam
}  // namespace dobrix::icons
