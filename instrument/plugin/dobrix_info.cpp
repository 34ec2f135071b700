/*
 * Fills a fresh record with the instrument's fixed identity and returns it by value.
 */
#include "instrument/plugin/dobrix_info.h"

#include "framework/core/fourcc.h"

namespace dobrix {

varne::PluginInfo dobrix_info() {
  varne::PluginInfo info;
  info.name = "Dobrix";
  info.vendor = "Ostrel";
  info.url = "";
  info.version = "1.0.0";
  info.id = "dobrix";
  // Its hash marks every saved state and preset: it must never change.
  info.bundle_id = "ostl.dobrix";
  info.state_id = "ostl.dobrix";
  info.category_label = "Synth";
  info.category = varne::PluginCategory::Instrument;
  // Audio Unit hosts identify a unit by type, subtype and manufacturer together, so changing one
  // of the three codes makes saved sessions look for a different unit.
  info.au_type = varne::fourcc("aumu");
  info.au_subtype = varne::fourcc("Dbx1");
  info.au_manufacturer = varne::fourcc("Ostl");
  info.split_granularity = 32;
  info.midi_inputs = 1;
  info.midi_outputs = 0;
  info.preset_user_dir = std::nullopt;
  info.start_output_off = false;
  info.au_descriptor_flag = true;
  return info;
}

}  // namespace dobrix
