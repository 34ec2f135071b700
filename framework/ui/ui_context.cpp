#include "framework/ui/ui_context.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "framework/ui/context_scope.h"
#include "imgui.h"
#include "imgui_freetype.h"

namespace varne {
namespace {

constexpr std::int64_t kNoRepaint = std::numeric_limits<std::int64_t>::max();

// ImGui's default ranges stop at U+00FF; the editor's texts also use Latin Extended-A, general
// punctuation, arrows, box drawing, geometric shapes and miscellaneous symbols. ImGui keeps the
// pointer, so the table is static.
const ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2500, 0x26FF, 0};

void add_family(ImFontAtlas& atlas, const FontSet& set, const std::vector<std::string>& family,
                float pixels_per_point) {
  bool merge = false;
  for (const std::string& name : family) {
    const FontEntry* entry = set.find(name);
    if (entry == nullptr || entry->bytes.empty()) continue;
    float size = set.size * pixels_per_point;
    ImFontConfig config;
    // The bytes are embedded: the atlas must not free them.
    config.FontData = const_cast<char*>(entry->bytes.data());
    config.FontDataSize = static_cast<int>(entry->bytes.size());
    config.FontDataOwnedByAtlas = false;
    config.SizePixels = size * entry->tweak.scale;
    config.GlyphOffset.y = entry->tweak.y_offset_factor * size;
    config.GlyphRanges = kGlyphRanges;
    // Merging: a glyph already present from an earlier entry is kept (first font wins).
    config.MergeMode = merge;
    std::snprintf(config.Name, sizeof config.Name, "%s", name.c_str());
    atlas.AddFont(&config);
    merge = true;
  }
}

}  // namespace

UiContext::UiContext() : repaint_ns_(kNoRepaint) {
  ContextScope scope(nullptr);
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.FontAllowUserScaling = false;
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  install_key_map();
}

UiContext::~UiContext() {
  ContextScope scope(imgui_);
  ImGui::DestroyContext(imgui_);
}

void UiContext::claim_keys(std::span<const UiKey> keys) {
  std::unique_lock lock(claims_mutex_);
  for (UiKey key : keys) {
    if (std::find(claims_.begin(), claims_.end(), key) == claims_.end()) claims_.push_back(key);
  }
}

void UiContext::clear_claims() {
  std::unique_lock lock(claims_mutex_);
  claims_.clear();
  shortcuts_.clear();
}

std::vector<KeyShortcut> UiContext::claimed_shortcuts() const {
  std::shared_lock lock(claims_mutex_);
  return shortcuts_;
}

std::vector<UiKey> UiContext::claimed_keys() const {
  std::shared_lock lock(claims_mutex_);
  return claims_;
}

void UiContext::request_repaint_after(std::chrono::nanoseconds delay) {
  std::int64_t ns = std::max<std::int64_t>(delay.count(), 0);
  std::int64_t current = repaint_ns_.load(std::memory_order_relaxed);
  while (ns < current && !repaint_ns_.compare_exchange_weak(current, ns)) {
  }
}

bool UiContext::repaint_requested() const {
  return repaint_ns_.load(std::memory_order_relaxed) != kNoRepaint;
}

std::optional<std::chrono::nanoseconds> UiContext::take_repaint() {
  std::int64_t ns = repaint_ns_.exchange(kNoRepaint);
  if (ns == kNoRepaint) return std::nullopt;
  return std::chrono::nanoseconds(ns);
}

void UiContext::set_fonts(FontSet fonts) {
  fonts_ = std::move(fonts);
  fonts_dirty_ = true;
}

void UiContext::prepare_fonts(float pixels_per_point) {
  ImGuiIO& io = ImGui::GetIO();
  if (!fonts_dirty_ && pixels_per_point == atlas_pixels_per_point_ && io.Fonts->IsBuilt()) {
    return;
  }
  ImFontAtlas& atlas = *io.Fonts;
  atlas.Clear();
  if (fonts_) {
    add_family(atlas, *fonts_, fonts_->proportional, pixels_per_point);
    add_family(atlas, *fonts_, fonts_->monospace, pixels_per_point);
  }
  if (atlas.Fonts.empty()) {
    ImFontConfig config;
    config.SizePixels = 13.0f * pixels_per_point;
    atlas.AddFontDefault(&config);
  }
  atlas.Build();
  io.FontDefault = atlas.Fonts[0];
  // Glyphs are rasterised at device resolution and drawn at their size in points.
  io.FontGlobalScale = 1.0f / pixels_per_point;
  fonts_dirty_ = false;
  atlas_pixels_per_point_ = pixels_per_point;
  ++font_generation_;
}

std::uint32_t memory_id(std::string_view key) {
  // FNV-1a: stable across runs and builds.
  std::uint32_t hash = 2166136261u;
  for (char c : key) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::unique_ptr<UiContext> new_ui_context() { return std::make_unique<UiContext>(); }

}  // namespace varne
