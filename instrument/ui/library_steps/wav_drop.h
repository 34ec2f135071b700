#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/ui/painter.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/step/frame_step.h"
#include "instrument/ui/view/view.h"

namespace dobrix {

// The two lines that say why a file cannot be a sample: the refusal notice's and the drag card's.
inline constexpr std::array<std::string_view, 2> REFUSAL_LINES = {
    "This file is not a supported WAV sample", "Supported: WAV, 16/24-bit PCM or 32-bit float"};

// The wave selector (0-3) of the sound page at `origin` under the pointer; edges count as inside.
std::optional<std::size_t> osc_row_at(std::optional<varne::Point> pointer, varne::Point origin);

// Outlines the four wave selectors: the hovered one in its oscillator's colour, the others grey.
void outline_wave_selectors(const varne::Ui& ui, std::optional<std::size_t> hovered,
                            varne::Point origin);

// The files dropped on the editor in this frame.
std::vector<std::shared_ptr<const varne::PathDrop>> take_drop(const varne::Ui& ui);

// Refuses every hovered file (off the sound page, or while a sample loads): the window shows the
// drop as not accepted and the pointer as not allowed.
void refuse_sample_drop(const varne::Ui& ui, View& view);

// Files hovered over or dropped on the editor: the drag card, the selector outlines and the load
// of a WAV dropped on a wave selector.
void wav_hover_and_drop(FrameStep& step);

}  // namespace dobrix
