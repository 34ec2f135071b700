/*
 * Turns a plug-in's registration data into the C-style records that the register function
 * receives. register_au refuses layouts with several auxiliary inputs, then register_au_inner
 * fills the parameter strings, parameter table, layout tables and descriptor. The records point
 * into one another, so they are built in one heap object that is stored for the rest of the
 * process before its addresses are handed out. run_register is the wrapper that keeps a fault in
 * such a body from reaching its caller.
 */
#include "framework/au/au_register.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "framework/au/au_guard.h"
#include "framework/core/version_word.h"
#include "framework/params/param_unit.h"

namespace varne::au {

namespace {

// A C reader would stop at an embedded NUL and see a shortened text, so such a text is published
// as empty instead.
std::string c_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return {};
  return std::string(text);
}

// Bus 0 is the main input, so the sum starts at 1; a layout with no input or just the main one
// gives 0.
std::uint32_t aux_width(const BusLayout& layout) {
  std::uint32_t width = 0;
  for (std::size_t i = 1; i < layout.inputs.size(); ++i) width += layout.inputs[i].channels();
  return width;
}

// Counts up to 0x7FFF pass unchanged; from 0x8000 up the table holds 0 rather than a truncated
// number.
std::uint16_t table_channels(std::uint32_t channels) {
  return channels >= 0x8000 ? 0 : static_cast<std::uint16_t>(channels);
}

// Gives the status byte with a zero channel nibble, the channel being published separately; 0
// stands for no binding.
std::uint8_t midi_status(const std::optional<MidiBinding>& binding) {
  if (!binding) return 0;
  switch (binding->kind) {
    case MidiBinding::Kind::ControlChange:
      return 0xB0;
    case MidiBinding::Kind::PitchBend:
      return 0xE0;
    case MidiBinding::Kind::ChannelPressure:
      return 0xD0;
    case MidiBinding::Kind::ProgramChange:
      return 0xC0;
  }
  return 0;
}

// Everything one registration hands out: never freed, never moved once built.
struct AuRecords {
  AuComponentDescriptor descriptor{};
  AuCallbacks callbacks{};
  std::vector<AuParamDescriptor> params;
  std::vector<ParamCStrings> strings;
  std::string name;
  std::string vendor;
  std::vector<std::uint16_t> layout_inputs;
  std::vector<std::uint16_t> layout_outputs;
};

// The records of every registration stay reachable for the life of the process, a refused second
// one included. Function-local: the load path may run before namespace-scope initialisers.
AuRecords& keep_records(std::unique_ptr<AuRecords> records) {
  // The vector is never deleted, so the records also outlive static destruction at exit. It holds
  // pointers, so its growth does not move the records themselves.
  static auto* kept = new std::vector<std::unique_ptr<AuRecords>>();
  kept->push_back(std::move(records));
  return *kept->back();
}

}  // namespace

ParamCStrings ParamCStrings::from_info(const ParamInfo& info) {
  ParamCStrings strings;
  strings.name = c_text(info.name);
  strings.short_name = c_text(info.short_name);
  strings.unit = c_text(unit_label(info.unit).value_or(""));
  strings.group = c_text(info.group);
  return strings;
}

std::uint32_t au_max_aux_input_buses(const std::vector<BusLayout>& layouts) {
  std::uint32_t most = 0;
  for (const BusLayout& layout : layouts) {
    if (layout.inputs.size() > 1) {
      most = std::max(most, static_cast<std::uint32_t>(layout.inputs.size() - 1));
    }
  }
  return most;
}

// The first layout sets the sidechain width and therefore always stays. If the layouts have main
// and auxiliary widths 2+2, 1+2 and 2+0, the sidechain width is 2, the inputs are {2, 1} and one
// layout is dropped. The two tables grow together, so an index means the same layout in both.
NegotiableLayouts au_negotiable_layouts(const std::vector<BusLayout>& layouts) {
  NegotiableLayouts result;
  if (layouts.empty()) return result;
  result.sidechain_width = aux_width(layouts.front());
  for (const BusLayout& layout : layouts) {
    if (aux_width(layout) != result.sidechain_width) {
      ++result.dropped;
      continue;
    }
    result.inputs.push_back(
        layout.inputs.empty() ? 0 : table_channels(layout.inputs.front().channels()));
    result.outputs.push_back(table_channels(layout.total_output_channels()));
  }
  return result;
}

void log_midi_ports_clamped(std::string_view tag, std::string_view direction, std::uint32_t count) {
  if (count < 2) return;
  const std::string t(tag);
  const std::string d(direction);
  print_line("[varne " + t + "] plugin declares " + std::to_string(count) + " MIDI " + d +
             " ports, but " + t + " carries one - routing all " + d + " MIDI to port 0.\n");
}

void run_register(std::string_view tag, std::string_view type_name, FnRef<void()> body) noexcept {
  try {
    body();
  } catch (const std::bad_alloc&) {
    // Building the message below needs memory as well, so running out of it ends the process here
    // without a line.
    std::abort();
  } catch (...) {
    try {
      print_line("[varne " + std::string(tag) + "] panic during register for " +
                 std::string(type_name) + ": " + extract_panic_msg(std::current_exception()) +
                 "\n");
    } catch (...) {
      std::abort();
    }
  }
}

void register_au(const AuRegistration& registration) {
  const std::vector<BusLayout>& layouts = registration.layouts;
  // A single layout with three input buses, thus two auxiliary ones, is enough to refuse the whole
  // plug-in; nothing has been built at this point.
  if (au_max_aux_input_buses(layouts) >= 2) {
    print_line("[varne AU] " + std::string(registration.type_name) +
               ": declares more than one auxiliary input bus. AU exposes a single sidechain "
               "input element, so multiple aux buses can't be routed independently. Declare at "
               "most one auxiliary (sidechain) input bus for AU. Plugin will not register.\n");
    return;
  }
  // Without declared layouts the channel totals come from a default-constructed layout.
  const BusLayout fallback;
  const BusLayout& first = layouts.empty() ? fallback : layouts.front();
  register_au_inner(registration, first.total_input_channels(), first.total_output_channels());
}

void register_au_inner(const AuRegistration& registration, std::uint32_t /*input_channels*/,
                       std::uint32_t output_channels) {
  const PluginInfo& info = registration.info;
  auto records = std::make_unique<AuRecords>();

  records->strings.reserve(registration.params.size());
  records->params.reserve(registration.params.size());
  for (const ParamInfo& param : registration.params) {
    ParamCStrings strings = ParamCStrings::from_info(param);
    strings.short_name.clear();  // not published
    strings.short_name.shrink_to_fit();
    records->strings.push_back(std::move(strings));
  }
  // Pointers are taken only after the string vector is complete. A short text can lie inside its
  // std::string object, so moving that object when the vector grows would leave an earlier c_str()
  // dangling.
  for (std::size_t i = 0; i < registration.params.size(); ++i) {
    const ParamInfo& param = registration.params[i];
    const ParamCStrings& strings = records->strings[i];
    AuParamDescriptor d{};
    d.id = param.id;
    d.name = strings.name.c_str();
    d.min = param.range.min();
    d.max = param.range.max();
    d.default_value = param.default_value;
    d.step_count = param.range.step_count();
    d.unit = strings.unit.c_str();
    d.group = strings.group.c_str();
    d.midi_status = midi_status(param.midi_binding);
    // Only a control change needs a data byte to identify it, its controller number; other
    // bindings publish 0.
    d.midi_data1 =
        param.midi_binding && param.midi_binding->kind == MidiBinding::Kind::ControlChange
            ? param.midi_binding->controller
            : 0;
    // A channel counts only together with a binding; without either, the parameter is marked as
    // open to any channel.
    d.midi_channel =
        param.midi_binding && param.midi_channel ? *param.midi_channel : VARNE_AU_ANY_CHANNEL;
    records->params.push_back(d);
  }

  records->name = c_text(info.name);
  records->vendor = c_text(info.vendor);

  // The first parameter flagged as bypass wins, and later ones are ignored.
  std::uint32_t bypass = VARNE_AU_NO_PARAM;
  for (const ParamInfo& param : registration.params) {
    if (param.flags & ParamInfo::BYPASS) {
      bypass = param.id;
      break;
    }
  }

  log_midi_ports_clamped("AU", "input", info.midi_inputs);

  NegotiableLayouts negotiable = au_negotiable_layouts(registration.layouts);
  if (negotiable.dropped > 0) {
    print_line("[varne AU] " + std::string(registration.type_name) + ": " +
               std::to_string(negotiable.dropped) +
               " layout(s) dropped - their sidechain width differs from the default layout's (" +
               std::to_string(negotiable.sidechain_width) +
               "); AU wires a single fixed sidechain width\n");
  }
  // The tables are published only when there is a choice of at least two layouts. Otherwise they
  // stay empty, and the descriptor below gets null pointers and a count of 0.
  if (negotiable.inputs.size() >= 2) {
    records->layout_inputs = std::move(negotiable.inputs);
    records->layout_outputs = std::move(negotiable.outputs);
  }

  AuComponentDescriptor& d = records->descriptor;
  d.type = info.au_type;
  d.subtype = info.au_subtype;
  d.manufacturer = info.au_manufacturer;
  d.name = records->name.c_str();
  d.vendor = records->vendor.c_str();
  d.version = version_word(info.version);
  const BusLayout* first = registration.layouts.empty() ? nullptr : &registration.layouts.front();
  // This is the width of the main bus alone, without the sidechain, which has its own field.
  d.main_input_channels = first && !first->inputs.empty() ? first->inputs.front().channels() : 0;
  d.output_channels = output_channels;
  d.bypass_param_id = bypass;
  d.midi_output = info.midi_outputs > 0 ? 1 : 0;
  d.midi_input = info.midi_inputs > 0 ? 1 : 0;
  d.reserved_one = info.au_descriptor_flag ? 1 : 0;
  d.reserved_zero = 0;
  d.reserved_wide = 0;
  d.layout_inputs = records->layout_inputs.empty() ? nullptr : records->layout_inputs.data();
  d.layout_outputs = records->layout_outputs.empty() ? nullptr : records->layout_outputs.data();
  d.layout_count = static_cast<std::uint32_t>(records->layout_inputs.size());
  d.sidechain_channels = negotiable.sidechain_width;

  records->callbacks = registration.callbacks;
  // Set after the copy, so the published value does not depend on what the registration's
  // callbacks held.
  records->callbacks.magic = VARNE_AU_CALLBACKS_MAGIC;

  // Ownership moves but the record stays at its heap address, so the pointers already stored in
  // the descriptor and parameters remain valid. Storing comes before the call because the receiver
  // may keep these addresses.
  AuRecords& kept = keep_records(std::move(records));
  // Without a register function the records are still built and kept, but nobody is told of them.
  if (registration.register_fn != nullptr) {
    registration.register_fn(&kept.descriptor, &kept.callbacks,
                             kept.params.empty() ? nullptr : kept.params.data(),
                             static_cast<std::uint32_t>(kept.params.size()));
  }
}

}  // namespace varne::au
