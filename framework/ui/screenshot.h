#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/core/editor.h"
#include "framework/ui/plugin_context.h"
#include "framework/ui/visuals.h"

namespace varne {

class HostedUi;

// Draws the hosted user interface once, off screen, and reads its pixels back: a fresh OpenGL
// context (EGL, no display) and toolkit context per call, one pass at time 0, painted at
// `scale` into an RGBA8 framebuffer cleared to (0.12, 0.12, 0.14, 1). The size in pixels is
// `scale` × the logical size, truncated. None when a side is 0 or beyond the largest texture,
// or no OpenGL context can be had. A failure of the user interface is thrown again after the
// pass; a failed read-back throws "buffer map failed".
std::optional<EditorScreenshot> render_with_state(const PluginContext& context, std::uint32_t width,
                                                  std::uint32_t height,
                                                  std::optional<std::string_view> font, float scale,
                                                  const std::optional<Visuals>& visuals,
                                                  HostedUi& ui);

}  // namespace varne
