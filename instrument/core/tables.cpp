#include "instrument/core/tables.h"

#include <cmath>

#include "instrument/core/engine_math.h"

namespace dobrix {

namespace {

// Single precision throughout: a double anywhere would change entries.
Table128 exp_table(float range, float start) {
  Table128 t{};
  for (int i = 0; i < 128; ++i) t[std::size_t(i)] = emath::pow(range, float(i) / 127.0f) * start;
  return t;
}

}  // namespace

const Table128& rate_hz_lut() {
  static const Table128 table = exp_table(1000.0f, 0.05f);
  return table;
}

const Table128& adsr_seconds_lut() {
  static const Table128 table = exp_table(8000.0f, 0.001f);
  return table;
}

}  // namespace dobrix
