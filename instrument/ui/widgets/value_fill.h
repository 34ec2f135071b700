#pragma once

#include <cstdint>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// The translucent value bar behind a field, drawn before its text. A range symmetric about zero
// fills from the centre towards the value; any other range fills from the left.
void value_fill_i32(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color,
                    std::int32_t value, std::int32_t min, std::int32_t max);

// The same on a logarithmic scale (frequencies), always from the left.
void value_fill_f32(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float value,
                    float min, float max);

}  // namespace dobrix::widgets
