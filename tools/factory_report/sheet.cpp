/*
 * Draws measured takes as a grid of cells in one pixel buffer in memory and writes it out as a
 * PNG. In each cell the label, the waveform and the spectrogram sit at fixed offsets from the
 * corner, and both plots read the same mid signal. All drawing ends in Canvas::set, which needs
 * the buffer sized beforehand. Waveforms share one scale across the sheet, while each spectrogram
 * is coloured against its own strongest bin.
 */
#include "tools/factory_report/sheet.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

#include "framework/ui/png_file.h"

namespace dobrix::report {

namespace {

constexpr int kCellW = 360;
constexpr int kLabelH = 16;
constexpr int kWaveH = 70;
constexpr int kSpecH = 110;
constexpr int kCellH = kLabelH + kWaveH + kSpecH + 6;
constexpr int kColumns = 4;
constexpr std::size_t kFft = 1024;
constexpr double kLowHz = 30.0;
constexpr double kHighHz = 20000.0;
constexpr float kWaveFull = 0.5f;

struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  // Pixels are four bytes each, row by row, and those outside the canvas are dropped. The bounds
  // come from w and h, so px must already hold w * h * 4 bytes.
  void set(int x, int y, std::array<uint8_t, 3> c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = 255;
  }
};

// A 3 by 5 pixel font: rows top down, three columns each.
std::string_view glyph(char c) {
  // tolower is defined only for unsigned char values and EOF, hence the cast. Upper case shares
  // the lower-case shapes.
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'a': return "010101111101101";
    case 'b': return "110101110101110";
    case 'c': return "011100100100011";
    case 'd': return "110101101101110";
    case 'e': return "111100110100111";
    case 'f': return "111100110100100";
    case 'g': return "011100101101011";
    case 'h': return "101101111101101";
    case 'i': return "111010010010111";
    case 'j': return "001001001101010";
    case 'k': return "101101110101101";
    case 'l': return "100100100100111";
    case 'm': return "101111111101101";
    case 'n': return "110101101101101";
    case 'o': return "010101101101010";
    case 'p': return "110101110100100";
    case 'q': return "010101101110011";
    case 'r': return "110101110101101";
    case 's': return "011100010001110";
    case 't': return "111010010010010";
    case 'u': return "101101101101111";
    case 'v': return "101101101101010";
    case 'w': return "101101111111101";
    case 'x': return "101101010101101";
    case 'y': return "101101010010010";
    case 'z': return "111001010100111";
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '2': return "110001010100111";
    case '3': return "110001010001110";
    case '4': return "101101111001001";
    case '5': return "111100110001110";
    case '6': return "011100111101111";
    case '7': return "111001010010010";
    case '8': return "111101111101111";
    case '9': return "111101111001110";
    case '-': return "000000111000000";
    case '.': return "000000000000010";
    case '/': return "001001010100100";
    case ':': return "000010000010000";
    default: return "000000000000000";
  }
}

// Each font pixel becomes 2 by 2, so a glyph is 6 by 10 in a step of 8, and a character without a
// glyph leaves a gap. Text does not wrap: starting 2 pixels in, 45 characters fit a 360 pixel
// cell.
void text(Canvas& c, int x, int y, std::string_view s, std::array<uint8_t, 3> colour) {
  for (char ch : s) {
    const std::string_view g = glyph(ch);
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 3; ++col)
        if (g[std::size_t(r * 3 + col)] == '1')
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) c.set(x + col * 2 + dx, y + r * 2 + dy, colour);
    x += 8;
  }
}

// Dark blue through red to yellow-white, t in 0..1.
std::array<uint8_t, 3> heat(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const auto u = [](double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0); };
  // The channels rise one after another and are clamped: t = 0 gives only a blue of 38, t = 0.5
  // gives red 229 alone, and t = 1 gives white.
  return {u(3.0 * t - 0.6), u(3.0 * t - 1.5), u(t < 0.4 ? 0.15 + t : 2.5 * t - 1.5)};
}

// Drawn to one scale for every cell, full height at kWaveFull, so that levels compare.
void waveform(Canvas& c, int x0, int y0, const std::vector<float>& mid) {
  const std::size_t span = std::size_t(kSheetSeconds * kRate);
  const int mid_y = y0 + kWaveH / 2;
  for (int x = 0; x < kCellW; ++x) c.set(x0 + x, mid_y, {60, 60, 70});
  const float scale = 1.0f / kWaveFull;
  for (int x = 0; x < kCellW; ++x) {
    // The span is 72000 samples, so each of the 360 columns covers 200. Past the end of a short
    // take b falls to a or below, and the loop is skipped.
    const std::size_t a = span * std::size_t(x) / kCellW;
    const std::size_t b = std::min(mid.size(), span * std::size_t(x + 1) / kCellW);
    // Both extremes start at zero, so every column reaches the centre line even when its samples
    // all have one sign. A sample of 0.25 scales to 0.5 and draws 17 of the 34 pixels available.
    float lo = 0.0f;
    float hi = 0.0f;
    for (std::size_t i = a; i < b; ++i) {
      lo = std::max(std::min(lo, mid[i] * scale), -1.0f);
      hi = std::min(std::max(hi, mid[i] * scale), 1.0f);
    }
    const int top = mid_y - int(std::lround(hi * float(kWaveH / 2 - 1)));
    const int bottom = mid_y - int(std::lround(lo * float(kWaveH / 2 - 1)));
    for (int y = top; y <= bottom; ++y) c.set(x0 + x, y, {120, 220, 140});
  }
}

void spectrogram(Canvas& c, int x0, int y0, const std::vector<float>& mid) {
  const std::size_t span = std::size_t(kSheetSeconds * kRate);
  std::vector<std::vector<double>> columns(kCellW);
  // The strongest bin of the whole cell has to be known before any pixel is coloured, hence two
  // passes. The small floor keeps the division below defined for silence, which comes out at -100
  // dB and so in the darkest colour.
  double top = 1e-20;
  for (int x = 0; x < kCellW; ++x) {
    const std::size_t start = span * std::size_t(x) / kCellW;
    columns[std::size_t(x)] = power_spectrum(mid, start, kFft, kFft);
    for (double p : columns[std::size_t(x)]) top = std::max(top, p);
  }
  for (int x = 0; x < kCellW; ++x) {
    const std::vector<double>& col = columns[std::size_t(x)];
    for (int y = 0; y < kSpecH; ++y) {
      // Each pixel row covers a band of the log frequency axis; take its strongest bin.
      const auto hz = [&](int row) {
        return kLowHz * std::pow(kHighHz / kLowHz, double(row) / double(kSpecH));
      };
      const auto bin = [&](double f) {
        return std::clamp<std::size_t>(std::size_t(f / kRate * double(kFft)), 0, col.size() - 1);
      };
      // Row 0 of the picture is the highest band. Bins are 46.875 Hz wide, so the top row spans
      // bins 402 to 426, while near 30 Hz neighbouring rows fall in the same bin and a equals b.
      const std::size_t a = bin(hz(kSpecH - 1 - y));
      const std::size_t b = std::max(a, bin(hz(kSpecH - y)));
      double p = 0.0;
      for (std::size_t k = a; k <= b; ++k) p = std::max(p, col[k]);
      // The colours cover 90 dB below the cell's maximum: -45 dB maps to 0.5, and anything under
      // -90 dB is clamped to the darkest.
      const double db = 10.0 * std::log10(std::max(p, 1e-30) / top);
      c.set(x0 + x, y0 + y, heat((db + 90.0) / 90.0));
    }
  }
}

}  // namespace

// Each row must still hold its take, which measure_row keeps only when keep_take is set. With no
// rows nothing is written and the result is false; otherwise it is that of write_png.
bool write_sheet(const std::filesystem::path& path, const std::vector<Row>& rows) {
  const int cells = int(rows.size());
  const int columns = std::min(cells, kColumns);
  const int lines = (cells + kColumns - 1) / kColumns;
  if (cells == 0) return false;
  Canvas c{columns * (kCellW + 6) + 6, lines * kCellH + 6, {}};
  c.px.assign(std::size_t(c.w) * std::size_t(c.h) * 4, 0);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) c.set(x, y, {24, 24, 28});
  for (int i = 0; i < cells; ++i) {
    const Row& row = rows[std::size_t(i)];
    const int x0 = 6 + (i % kColumns) * (kCellW + 6);
    const int y0 = 6 + (i / kColumns) * kCellH;
    text(c, x0 + 2, y0 + 2, row.subject.label(), {235, 235, 235});
    const std::vector<float> mid = mid_of(row.take);
    waveform(c, x0, y0 + kLabelH, mid);
    spectrogram(c, x0, y0 + kLabelH + kWaveH, mid);
  }
  return varne::write_png(path, c.px, uint32_t(c.w), uint32_t(c.h));
}

}  // namespace dobrix::report
