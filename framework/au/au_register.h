#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/au/au_abi.h"
#include "framework/core/bus_layout.h"
#include "framework/core/plugin_export.h"
#include "framework/core/plugin_info.h"
#include "framework/params/param_info.h"
#include "framework/utils/function_ref.h"

namespace varne::au {

// The C strings of one parameter. A text holding a NUL byte becomes "".
struct ParamCStrings {
  std::string name;
  std::string short_name;
  std::string unit;  // from the parameter's unit kind; "" for none and pan
  std::string group;

  static ParamCStrings from_info(const ParamInfo& info);
};

// The input and output channel tables of the layouts a host may pick from.
struct NegotiableLayouts {
  std::vector<std::uint16_t> inputs;
  std::vector<std::uint16_t> outputs;
  std::uint32_t sidechain_width = 0;
  std::uint32_t dropped = 0;
};

// The most auxiliary input buses (inputs after the first) of any layout; 0 for none.
std::uint32_t au_max_aux_input_buses(const std::vector<BusLayout>& layouts);

// The layouts whose auxiliary width equals the default (first) layout's, as channel tables.
NegotiableLayouts au_negotiable_layouts(const std::vector<BusLayout>& layouts);

// A notice when a plug-in declares more MIDI ports than the format carries (two or more).
void log_midi_ports_clamped(std::string_view tag, std::string_view direction, std::uint32_t count);

// Runs a registration so that a fault prints "[varne {tag}] panic during register for {type}: …"
// and leaves everything as it was.
void run_register(std::string_view tag, std::string_view type_name, FnRef<void()> body) noexcept;

// Everything one registration reads: the runtime's layouts, parameters and identity, its slot
// table, and where the records go (the shim's first-call-wins entry, or a test's).
struct AuRegistration {
  std::string_view type_name;
  std::vector<BusLayout> layouts;
  std::vector<ParamInfo> params;
  PluginInfo info;
  AuCallbacks callbacks{};
  AuRegisterFn register_fn = nullptr;
};

// Refuses layouts with two or more auxiliary input buses; else builds the records.
void register_au(const AuRegistration& registration);

// Builds the three records, kept for the life of the process, and hands them on.
void register_au_inner(const AuRegistration& registration, std::uint32_t input_channels,
                       std::uint32_t output_channels);

// The registration of one runtime type, as the plug-in library's load path runs it.
template <PluginExport Runtime>
void register_au_for(std::string_view type_name, const AuCallbacks& callbacks,
                     AuRegisterFn register_fn) {
  run_register("AU", type_name, [&] {
    AuRegistration registration{type_name,
                                Runtime::bus_layouts_static(),
                                Runtime::param_infos_static(),
                                Runtime::info_static(),
                                callbacks,
                                register_fn};
    register_au(registration);
  });
}

}  // namespace varne::au
