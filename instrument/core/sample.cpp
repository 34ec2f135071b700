/*
 * Builds an immutable sample and compares samples by value, using a NaN scan made at construction
 * to skip the frame comparison when an object meets itself.
 */
#include "instrument/core/sample.h"

#include <algorithm>
#include <cmath>

namespace dobrix {

namespace {

bool has_no_nan(float rate, const std::vector<float>& frames) {
  return !std::isnan(rate) &&
         std::none_of(frames.begin(), frames.end(), [](float f) { return std::isnan(f); });
}

}  // namespace

// The scan reads the members, as frames_ is already moved from; rate and frames must stay declared
// before nan_free.
Sample::Sample(std::string name_, std::string path_, float rate_, std::vector<float> frames_,
               std::optional<varne::FileIdentity> source_)
    : name(std::move(name_)),
      path(std::move(path_)),
      rate(rate_),
      frames(std::move(frames_)),
      nan_free(has_no_nan(rate, frames)),
      source(source_) {}

bool Sample::operator==(const Sample& other) const {
  if (this == &other && nan_free) return true;
  return rate == other.rate && name == other.name && path == other.path && frames == other.frames;
}

}  // namespace dobrix
