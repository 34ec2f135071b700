/*
 * Sets up one ImGui context and runs the state kept beside it: key claims under a lock, one atomic
 * repaint delay and the font cache. Font lookups during a pass note what the atlas lacks and ask
 * for a repaint when a rebuild is due; prepare_fonts does that rebuild at the start of a later
 * pass. Repaint requests from all sources merge into the shortest delay, which waits until
 * take_repaint collects it.
 */
#include "framework/ui/ui_context.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "framework/ui/context_scope.h"
#include "imgui.h"
#include "imgui_freetype.h"

namespace varne {
namespace {

// Stands for "no request". As the largest value it gives way to any shorter delay in
// request_repaint_after without a special case.
constexpr std::int64_t kNoRepaint = std::numeric_limits<std::int64_t>::max();

}  // namespace

UiContext::UiContext() : repaint_ns_(kNoRepaint) {
  ContextScope scope(nullptr);
  imgui_ = ImGui::CreateContext();
  // CreateContext leaves a context that is already current in place, so the new one is made
  // current explicitly before GetIO.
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
  // Must come before DestroyContext, while the context's font atlas still exists.
  fonts_.lend_back(*ImGui::GetIO().Fonts);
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
  // A failed exchange reloads `current`, so the loop ends with this delay stored or with an equal
  // or shorter one in place. With 5 ms pending, a request for 20 ms changes nothing and one for 0
  // replaces it.
  while (ns < current && !repaint_ns_.compare_exchange_weak(current, ns)) {
  }
}

bool UiContext::repaint_requested() const {
  return repaint_ns_.load(std::memory_order_relaxed) != kNoRepaint;
}

std::optional<std::chrono::nanoseconds> UiContext::take_repaint() {
  // Reading and resetting are one atomic step, so a request arriving from another thread is either
  // returned here or left for the next call.
  std::int64_t ns = repaint_ns_.exchange(kNoRepaint);
  if (ns == kNoRepaint) return std::nullopt;
  return std::chrono::nanoseconds(ns);
}

void UiContext::set_fonts(FontSet fonts) { fonts_.set_fonts(std::move(fonts)); }

void UiContext::prepare_fonts(float pixels_per_point, double time) {
  ImGuiIO& io = ImGui::GetIO();
  if (!fonts_.prepare(*io.Fonts, pixels_per_point, time)) return;
  io.FontDefault = fonts_.default_font();
  // Glyphs are rasterised at device resolution and drawn at their size in points.
  io.FontGlobalScale = 1.0f / pixels_per_point;
  ++font_generation_;
}

ImFont* UiContext::font_for(const FontId& font, std::string_view text) {
  ImFont* chosen = fonts_.choose(font, text);
  if (fonts_.pending()) request_repaint_after(rebuild_wait());
  // Without a match the current ImGui font is used, which needs the context current and a frame
  // running.
  return chosen != nullptr ? chosen : ImGui::GetFont();
}

void UiContext::note_text(std::string_view text) {
  fonts_.note_text(text);
  if (fonts_.pending()) request_repaint_after(rebuild_wait());
}

std::chrono::nanoseconds UiContext::rebuild_wait() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(fonts_.wait(input_.time)));
}

std::uint32_t memory_id(std::string_view key) {
  // FNV-1a: stable across runs and builds.
  std::uint32_t hash = 2166136261u;
  for (char c : key) {
    // The cast keeps bytes above 127 from being sign-extended, which would make the hash depend on
    // whether char is signed.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::unique_ptr<UiContext> new_ui_context() { return std::make_unique<UiContext>(); }

}  // namespace varne
