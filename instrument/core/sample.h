#pragma once

#include <string>
#include <vector>

namespace dobrix {

// An immutable audio sample, shared by the oscillators that play it so that copying a kit never
// copies frames. Only its path is stored in documents.
struct Sample {
  Sample(std::string name, std::string path, float rate, std::vector<float> frames);

  const std::string name;  // file name of the path, or "wave" for decoded audio without one
  const std::string path;  // may be empty
  const float rate;        // hertz; 0 while the frames are not loaded
  const std::vector<float> frames;
  // No NaN in rate or frames. Only then does sharing one object imply equality, since a NaN is
  // unequal even to itself.
  const bool nan_free;

  bool operator==(const Sample& other) const;
};

}  // namespace dobrix
