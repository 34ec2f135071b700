/*
 * Gathers the embedded demo kit texts and two WAV samples into constant tables of views, filled at
 * start-up and read-only from then on.
 */
#include "assets/demo_kits.h"

#include "dobrix_assets_embedded.h"

namespace dobrix::kits {

// Initialised before a plug-in library's load-time constructor (see factory_sounds.cpp).
__attribute__((init_priority(200))) const std::array<std::string_view, 6> DEMO_TEXTS = {
    assets::demo_kit_1_json, assets::demo_kit_2_json, assets::demo_kit_3_json,
    assets::demo_kit_4_json, assets::demo_kit_5_json, assets::demo_kit_6_json,
};

// Both members are views, so copying an entry copies no WAV data.
__attribute__((init_priority(200))) const std::array<FactorySample, 2> FACTORY_SAMPLES = {{
    {"dbq-demo-1-kit-3-kick-2.wav", assets::demo_dbq_demo_1_kit_3_kick_2_wav},
    {"dbq-demo-1-kit-3-kick-1.wav", assets::demo_dbq_demo_1_kit_3_kick_1_wav},
}};

}  // namespace dobrix::kits
