#pragma once

namespace dobrix {

// LFO rate in hertz for a rate setting: the table entry at whole numbers 0..127, the same curve
// in between; always within 0.05..50 Hz (NaN gives 0.05).
float rate_hz(float x);

// a + (b − a) × (1 − 0.05^clamp(p, 0, 1)): a at p = 0, 95 % of the way to b at p = 1.
float sample_glide(float p, float a, float b);

}  // namespace dobrix
