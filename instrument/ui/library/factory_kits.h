#pragma once

// The kits built into the program: ten basics kits assembled from the factory sounds, and six
// demo kits stored whole, one of which plays the two built-in demo samples.

#include <array>
#include <string_view>

#include "instrument/core/patch.h"

namespace dobrix::kits {

inline constexpr int kBasicsKits = 10;
inline constexpr int kDemoKits = 6;

inline constexpr std::array<std::string_view, kBasicsKits> BASICS_NAMES = {
    "1 simple", "2 quirky", "3 weird", "4 metal", "5 wobble", "6", "7", "8", "9", "10"};
inline constexpr std::array<std::string_view, kDemoKits> DEMO_NAMES = {"kit 1", "kit 2", "kit 3",
                                                                       "kit 4", "kit 5", "kit 6"};

// Basics kit k (0..9): the built-in kit whose pad s takes factory sound k + 1 of the pad's
// category (kick, snare, perc, tom, hat, ride), keeping the built-in kit's trigger notes.
Patch basics_patch(int k);

// Demo kit k (0..5), with the built-in samples restored.
Patch demo_patch(int k);

// Gives every oscillator whose sample names a built-in demo sample and holds no frames the
// decoded built-in sample, keeping the old sample's name and path. True when any was filled.
bool fill_factory_samples(Patch& patch);

}  // namespace dobrix::kits
