#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "framework/ui/color32.h"
#include "instrument/core/patch.h"
#include "instrument/core/sample.h"
#include "instrument/ui/step/frame_step.h"
#include "instrument/ui/files/missing_wav.h"
#include "instrument/ui/widgets/missing_line.h"

namespace dobrix {

// The lines of the missing-sample dialog: whose sample (sound and oscillator, each in its
// colour) and the path it names.
std::vector<widgets::MissingLine> draw_missing_wavs(std::span<const MissingWav> rows,
                                                    const Patch& kit);

// Sound `slot`'s colour; the text colour for a slot that names no sound.
varne::Color32 sound_accent(const Patch& kit, std::size_t slot);

// A decoded WAV for oscillator `osc` of pad `slot`: installed when it has a file, else the user
// is first asked to store it.
void take_decoded_wav(FrameStep& step, std::size_t slot, std::size_t osc,
                      std::shared_ptr<const Sample> sample);

// Finds missing and loose samples of the kit and queues their questions.
void sync_sample_gaps(FrameStep& step);

}  // namespace dobrix
