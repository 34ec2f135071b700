#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/utils/file_identity.h"

namespace dobrix {

// An immutable audio sample, shared by the oscillators that play it so that copying a kit never
// copies frames. Only its path is stored in documents.
struct Sample {
  Sample(std::string name, std::string path, float rate, std::vector<float> frames,
         std::optional<varne::FileIdentity> source = std::nullopt);

  const std::string name;  // file name of the path, or "wave" for decoded audio without one
  const std::string path;  // may be empty
  const float rate;        // hertz; 0 while the frames are not loaded
  const std::vector<float> frames;
  // No NaN in rate or frames. Only then does sharing one object imply equality, since a NaN is
  // unequal even to itself.
  const bool nan_free;
  // The state of the file the frames were read from, taken before it was read: while the file
  // is in that state a save may point at it instead of writing the frames again. Kept in memory
  // only, and not part of equality.
  const std::optional<varne::FileIdentity> source;

  bool operator==(const Sample& other) const;
};

}  // namespace dobrix
