#pragma once

// The contact sheet: one cell per row, its label over the waveform of the first seconds and a
// spectrogram of the same span (log frequency, 30 Hz to 20 kHz), for people to look at.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/factory_report/table.h"

namespace dobrix::report {

inline constexpr double kSheetSeconds = 1.5;

bool write_sheet(const std::filesystem::path& path, const std::vector<Row>& rows);

}  // namespace dobrix::report
