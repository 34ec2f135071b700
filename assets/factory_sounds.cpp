/*
 * Holds the built-in sounds as constant tables of views over embedded sound-file texts and finds
 * one by category and name. The tables are filled once at start-up and are constant afterwards, so
 * a lookup takes no lock and allocates nothing. It scans the table and hands back a pointer to the
 * matching entry itself. An initialiser that runs before priority 200 would still see zeroed
 * entries, so such code must not search here.
 */
#include "assets/factory_sounds.h"

#include "dobrix_assets_embedded.h"

namespace dobrix::presets {

// These tables copy the embedded texts, which is dynamic initialisation. A plug-in library
// registers from its load-time constructor, which builds the default kit from them, so they are
// initialised first (a priority runs before every unprioritised initialiser and constructor).
__attribute__((init_priority(200))) const std::string_view INIT_SOUND = assets::factory_init_json;

using FactorySoundTable = std::array<FactorySound, kFactorySounds>;

// Row order is menu order, and each category fills ten consecutive rows: kick takes 0 to 9, snare
// 10 to 19 and hat 40 to 49, which puts "7 open" at 46. A new row needs kFactorySounds raised with
// it. One row too many does not compile, but one too few compiles and leaves a last entry of three
// empty views.
__attribute__((init_priority(200))) const FactorySoundTable FACTORY_SOUNDS = {{
    {"kick", "1 simple", assets::factory_kick_1_json},
    {"kick", "2 noisy", assets::factory_kick_2_json},
    {"kick", "3 clicky", assets::factory_kick_3_json},
    {"kick", "4 metal", assets::factory_kick_4_json},
    {"kick", "5 wobble", assets::factory_kick_5_json},
    {"kick", "6 sub", assets::factory_kick_6_json},
    {"kick", "7 punch", assets::factory_kick_7_json},
    {"kick", "8 donk", assets::factory_kick_8_json},
    {"kick", "9 rumble", assets::factory_kick_9_json},
    {"kick", "10 click", assets::factory_kick_10_json},
    {"snare", "1 simple", assets::factory_snare_1_json},
    {"snare", "2 quirky", assets::factory_snare_2_json},
    {"snare", "3 weird", assets::factory_snare_3_json},
    {"snare", "4 metal", assets::factory_snare_4_json},
    {"snare", "5 wobble", assets::factory_snare_5_json},
    {"snare", "6 tone", assets::factory_snare_6_json},
    {"snare", "7 noise", assets::factory_snare_7_json},
    {"snare", "8 clap", assets::factory_snare_8_json},
    {"snare", "9 rimshot", assets::factory_snare_9_json},
    {"snare", "10 loose", assets::factory_snare_10_json},
    {"perc", "1 simple", assets::factory_perc_1_json},
    {"perc", "2 quirky", assets::factory_perc_2_json},
    {"perc", "3 weird", assets::factory_perc_3_json},
    {"perc", "4 metal", assets::factory_perc_4_json},
    {"perc", "5 wobble", assets::factory_perc_5_json},
    {"perc", "6 cowbell", assets::factory_perc_6_json},
    {"perc", "7 conga", assets::factory_perc_7_json},
    {"perc", "8 wood", assets::factory_perc_8_json},
    {"perc", "9 agogo", assets::factory_perc_9_json},
    {"perc", "10 stick", assets::factory_perc_10_json},
    {"tom", "1 simple", assets::factory_tom_1_json},
    {"tom", "2 quirky", assets::factory_tom_2_json},
    {"tom", "3 weird", assets::factory_tom_3_json},
    {"tom", "4 metal", assets::factory_tom_4_json},
    {"tom", "5 wobble", assets::factory_tom_5_json},
    {"tom", "6 low", assets::factory_tom_6_json},
    {"tom", "7 synth", assets::factory_tom_7_json},
    {"tom", "8 slap", assets::factory_tom_8_json},
    {"tom", "9 bend", assets::factory_tom_9_json},
    {"tom", "10 ring", assets::factory_tom_10_json},
    {"hat", "1 simple", assets::factory_hat_1_json},
    {"hat", "2 quirky", assets::factory_hat_2_json},
    {"hat", "3 weird", assets::factory_hat_3_json},
    {"hat", "4 metal", assets::factory_hat_4_json},
    {"hat", "5 wobble", assets::factory_hat_5_json},
    {"hat", "6 closed", assets::factory_hat_6_json},
    {"hat", "7 open", assets::factory_hat_7_json},
    {"hat", "8 shaker", assets::factory_hat_8_json},
    {"hat", "9 zap", assets::factory_hat_9_json},
    {"hat", "10 pedal", assets::factory_hat_10_json},
    {"ride", "1 simple", assets::factory_ride_1_json},
    {"ride", "2 quirky", assets::factory_ride_2_json},
    {"ride", "3 weird", assets::factory_ride_3_json},
    {"ride", "4 metal", assets::factory_ride_4_json},
    {"ride", "5 wobble", assets::factory_ride_5_json},
    {"ride", "6 bell", assets::factory_ride_6_json},
    {"ride", "7 ping", assets::factory_ride_7_json},
    {"ride", "8 wash", assets::factory_ride_8_json},
    {"ride", "9 china", assets::factory_ride_9_json},
    {"ride", "10 sizzle", assets::factory_ride_10_json},
    {"glitch", "1 slice", assets::factory_glitch_1_json},
    {"glitch", "2 stutter", assets::factory_glitch_2_json},
    {"glitch", "3 burst", assets::factory_glitch_3_json},
    {"glitch", "4 chop", assets::factory_glitch_4_json},
    {"glitch", "5 drop", assets::factory_glitch_5_json},
    {"glitch", "6 shatter", assets::factory_glitch_6_json},
    {"glitch", "7 reverse", assets::factory_glitch_7_json},
    {"glitch", "8 bit", assets::factory_glitch_8_json},
    {"glitch", "9 skip", assets::factory_glitch_9_json},
    {"glitch", "10 hash", assets::factory_glitch_10_json},
    {"fx", "1 sweep", assets::factory_fx_1_json},
    {"fx", "2 zap", assets::factory_fx_2_json},
    {"fx", "3 rise", assets::factory_fx_3_json},
    {"fx", "4 impact", assets::factory_fx_4_json},
    {"fx", "5 drone", assets::factory_fx_5_json},
    {"fx", "6 chord", assets::factory_fx_6_json},
    {"fx", "7 siren", assets::factory_fx_7_json},
    {"fx", "8 ufo", assets::factory_fx_8_json},
    {"fx", "9 sub", assets::factory_fx_9_json},
    {"fx", "10 air", assets::factory_fx_10_json},
}};

// Both parts are needed because names repeat across categories: "1 simple" stands under six of
// them. The result points into the static table, so it stays valid until the program ends and the
// caller must not delete it.
const FactorySound* find_factory_sound(std::string_view category, std::string_view name) {
  for (const FactorySound& s : FACTORY_SOUNDS) {
    // Both comparisons are exact, so "simple" without its number or "Kick" with a capital matches
    // nothing. For "snare" and "3 weird" the scan passes ten kicks and two snares, then returns
    // the address of entry 12. The loop variable must stay a reference, since the address of a
    // copy would dangle.
    if (s.category == category && s.name == name) return &s;
  }
  // Reached also when both parts exist but not together, such as "kick" with "7 open", so callers
  // must test the result before using it.
  return nullptr;
}

}  // namespace dobrix::presets
