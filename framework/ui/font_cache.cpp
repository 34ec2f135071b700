#include "framework/ui/font_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/ui/glyph_advances.h"
#include "imgui.h"
#include "imgui_freetype.h"
#include "imgui_internal.h"

namespace varne {
namespace {

static_assert(std::is_same_v<ImWchar, unsigned short>, "ImGui is built with 16-bit characters");

// Baked from the start: Latin-1 and Latin Extended-A, general punctuation, arrows, geometric
// shapes, the musical signs and the replacement character (ImGui's fallback glyph). Texts drawn
// through the painter or measured by `Ui::text_size` add what else they use; these are for the
// toolkit's own widgets too. Every glyph baked costs rebuild time at every size.
constexpr std::pair<char32_t, char32_t> kBaseRanges[] = {{0x0020, 0x017F}, {0x2000, 0x206F},
                                                         {0x2190, 0x21FF}, {0x25A0, 0x25FF},
                                                         {0x2669, 0x266F}, {0xFFFD, 0xFFFD}};

// ImGui's own font is drawn at 13 pixels per point.
constexpr float kImGuiFontSize = 13.0f;

bool same(const FontFamily& a, float pa, const FontFamily& b, float pb) {
  return pa == pb && a == b;
}

// Adds the family's fonts at `pixels`, each later one merged into the first (a glyph comes from
// the first font that has it). None when the family has no usable font.
ImFont* add_family(ImFontAtlas& atlas, const FontSet& set, const std::vector<std::string>& family,
                   float pixels, float pixels_per_point, const ImWchar* ranges,
                   std::vector<const void*>& lent) {
  ImFont* font = nullptr;
  for (const std::string& name : family) {
    const FontEntry* entry = set.find(name);
    if (entry == nullptr || entry->bytes.empty()) continue;
    ImFontConfig config;
    // ImGui copies data it does not own, megabytes for each size of the fallback font. The bytes
    // are static: the atlas reads them as its own, and `lend_back` disowns them before any clear.
    config.FontData = const_cast<char*>(entry->bytes.data());
    config.FontDataSize = static_cast<int>(entry->bytes.size());
    config.FontDataOwnedByAtlas = true;
    lent.push_back(config.FontData);
    config.SizePixels = std::max(pixels * entry->tweak.scale, 1.0f);
    // The absolute offset is in points: the same distance at every size.
    config.GlyphOffset.y =
        entry->tweak.y_offset_factor * pixels + entry->tweak.y_offset * pixels_per_point;
    config.GlyphRanges = ranges;
    config.MergeMode = font != nullptr;
    // Glyphs snap to the pixel grid vertically only: their advances are exact fractions of a
    // pixel (set_exact_advances), so a horizontally snapped shape would sit off its place.
    config.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    std::snprintf(config.Name, sizeof config.Name, "%s %.2fpx", name.c_str(), pixels);
    ImFont* added = atlas.AddFont(&config);
    if (font == nullptr) font = added;
  }
  return font;
}

ImFont* add_imgui_font(ImFontAtlas& atlas, float pixels) {
  ImFontConfig config;
  config.SizePixels = pixels;
  return atlas.AddFontDefault(&config);
}

}  // namespace

void FontCache::set_fonts(std::optional<FontSet> fonts) {
  fonts_ = std::move(fonts);
  unreadable_ = false;
  forced_ = true;
}

double FontCache::wait(double now) const {
  if (forced_ || !last_wanted_build_ || now < *last_wanted_build_) return 0.0;
  return std::max(0.0, *last_wanted_build_ + kRebuildInterval - now);
}

void FontCache::lend_back(ImFontAtlas& atlas) {
  for (ImFontConfig& config : atlas.ConfigData) {
    if (std::find(lent_.begin(), lent_.end(), config.FontData) != lent_.end()) {
      config.FontDataOwnedByAtlas = false;
    }
  }
  lent_.clear();
}

bool FontCache::prepare(ImFontAtlas& atlas, float pixels_per_point, double now) {
  last_pass_ = std::exchange(this_pass_, {});
  bool must = forced_ || !atlas.IsBuilt() || pixels_per_point != pixels_per_point_;
  if (!must) {
    if (!wanted_ || wait(now) > 0.0) return false;
    last_wanted_build_ = now;
  }
  pixels_per_point_ = pixels_per_point;
  build(atlas);
  forced_ = false;
  wanted_ = false;
  return true;
}

float FontCache::pixels_for(float points) const {
  float pixels = points * pixels_per_point_;
  if (!std::isfinite(pixels)) pixels = kDefaultFontSize * pixels_per_point_;
  // FreeType places sizes in 1/64 pixel: nearer sizes are one.
  return std::clamp(std::round(pixels * 64.0f) / 64.0f, 1.0f, 512.0f);
}

FontFamily FontCache::baked_family(const FontFamily& family) const {
  if (baked_fonts_ && baked_fonts_->family(family) != nullptr) return family;
  // A family the set lacks draws in the proportional one, ImGui's own font when there is no set.
  return FontFamily::proportional();
}

ImFont* FontCache::choose(const FontId& font, std::string_view text) {
  note_text(text);
  const float pixels = pixels_for(font.size);
  if (std::none_of(this_pass_.begin(), this_pass_.end(),
                   [&](const Asked& a) { return same(a.family, a.pixels, font.family, pixels); })) {
    this_pass_.push_back({font.family, pixels});
  }
  const FontFamily family = baked_family(font.family);
  Baked* nearest = nullptr;
  for (Baked& baked : baked_) {
    if (baked.family != family) continue;
    if (nearest == nullptr ||
        std::abs(baked.pixels - pixels) < std::abs(nearest->pixels - pixels)) {
      nearest = &baked;
    }
  }
  if (nearest == nullptr) {
    wanted_ = true;
    return default_;
  }
  if (nearest->pixels == pixels) {
    nearest->used = true;
  } else {
    wanted_ = true;
  }
  return nearest->font;
}

void FontCache::note_text(std::string_view text) {
  if (!covered_init_) build_ranges();
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    unsigned int c = 0;
    p += std::max(ImTextCharFromUtf8(&c, p, end), 1);
    // ImGui draws only the Basic Multilingual Plane; control characters have no glyph.
    if (c < 0x20 || c > 0xFFFF || covered_.test(c)) continue;
    covered_.set(c);
    wanted_ = true;
  }
}

void FontCache::build_ranges() {
  if (!covered_init_) {
    for (auto [first, last] : kBaseRanges) {
      for (char32_t c = first; c <= last; ++c) covered_.set(c);
    }
    covered_init_ = true;
  }
  ranges_.clear();
  std::size_t c = 0;
  while (c < covered_.size()) {
    if (!covered_.test(c)) {
      ++c;
      continue;
    }
    std::size_t first = c;
    while (c + 1 < covered_.size() && covered_.test(c + 1)) ++c;
    ranges_.push_back(static_cast<ImWchar>(first));
    ranges_.push_back(static_cast<ImWchar>(c));
    ++c;
  }
  ranges_.push_back(0);
}

void FontCache::build(ImFontAtlas& atlas) {
  build_ranges();
  // What to bake: what the last pass asked for, and whatever baked size was drawn since the last
  // rebuild (so a text drawn every other pass keeps its size).
  std::vector<Asked> keys = last_pass_;
  for (const Baked& baked : baked_) {
    if (baked.used) keys.push_back({baked.family, baked.pixels});
  }
  baked_fonts_ = unreadable_ ? std::nullopt : fonts_;
  if (bake(atlas, keys)) return;
  // Font data FreeType cannot read: ImGui's own font keeps the editor legible until new fonts.
  unreadable_ = true;
  baked_fonts_.reset();
  bake(atlas, keys);
}

bool FontCache::bake(ImFontAtlas& atlas, std::vector<Asked> keys) {
  // Both standard families at the set's size come first: the proportional one is the default.
  const float default_points = baked_fonts_ ? baked_fonts_->size : kImGuiFontSize;
  keys.insert(keys.begin(), {{FontFamily::proportional(), pixels_for(default_points)},
                             {FontFamily::monospace(), pixels_for(default_points)}});
  lend_back(atlas);
  atlas.Clear();
  baked_.clear();
  for (const Asked& key : keys) {
    FontFamily family = baked_family(key.family);
    if (std::any_of(baked_.begin(), baked_.end(),
                    [&](const Baked& b) { return same(b.family, b.pixels, family, key.pixels); })) {
      continue;
    }
    ImFont* font = nullptr;
    if (baked_fonts_) {
      const std::vector<std::string>& list = *baked_fonts_->family(family);
      // Families listing the same fonts share one baked font.
      for (const Baked& b : baked_) {
        if (b.pixels == key.pixels && *baked_fonts_->family(b.family) == list) font = b.font;
      }
      if (font == nullptr) {
        font = add_family(atlas, *baked_fonts_, list, key.pixels, pixels_per_point_, ranges_.data(),
                          lent_);
      }
    }
    if (font == nullptr) font = add_imgui_font(atlas, key.pixels);
    baked_.push_back({std::move(family), key.pixels, font, false});
  }
  default_ = baked_.front().font;
  if (!atlas.Build()) return false;
  set_exact_advances(atlas);
  return true;
}

}  // namespace varne
