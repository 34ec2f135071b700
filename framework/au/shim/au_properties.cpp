// The properties of a component instance: their sizes, reads and writes. Every read and write
// checks the caller's size before it touches the data.

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/au/shim/au_class_info.h"
#include "framework/au/shim/au_component.h"

// The editor view's class name; present once the view is linked in.
extern "C" const char* varne_au_view_factory_class_name(void) __attribute__((weak));

namespace varne::au_shim {

namespace {

// Ids under which get_property hands out the instance's context pointer and the callback table.
// set_property has no case for either, so they are read-only.
constexpr std::uint32_t kContextProperty = 64000;
constexpr std::uint32_t kCallbacksProperty = 64001;
// Both sizes include the terminator, which leaves 127 bytes for a formatted text and 255 for a
// text to parse.
constexpr std::size_t kFormatBuffer = 128;
constexpr std::size_t kParseBuffer = 256;
// A host thread that asks for a record waits out a write under way on another thread.
constexpr int kSettledReadTries = 1000;

bool valid_rate(double rate) { return std::isfinite(rate) && rate > 0.0; }

// Seconds of a sample count at the instance's rate: 0 for a rate that is not finite and above 0.
double seconds(std::uint32_t samples, double rate) {
  // 480 samples at 48000 give 0.01 seconds. The guard keeps a zero rate from producing infinity
  // for latency and tail time.
  return valid_rate(rate) ? samples / rate : 0.0;
}

std::uint32_t mapped_params(const ShimProcess& p) {
  std::uint32_t n = 0;
  // This test must stay the same as the one in the mapping loop of get_property: the count sizes
  // the host's buffer, and a loop that wrote more records than were counted would run past it.
  for (const AuParamDescriptor& d : p.params()) n += d.midi_status != 0 ? 1 : 0;
  return n;
}

std::uint32_t channel_pairs(const ShimProcess& p) {
  // An empty layout table still counts as one pair, which get_property then builds from the fixed
  // channel counts. A table of three layouts gives three pairs.
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(p.layout_inputs().size()), 1);
}

bool cocoa_ui_available(const AuShimInstance& s) {
  // The factory function is a weak symbol whose address is null when no view is linked in. Its
  // address is tested here because the read of VAU_PROP_COCOA_UI calls it, and a call through a
  // null address would crash.
  const AuCallbacks* table = table_of(s);
  return table && table->gui_has_editor && table->gui_has_editor(s.context) != 0 &&
         varne_au_view_factory_class_name;
}

// The folder that holds the component bundle: the library's own path with its last three
// components (Contents/<platform>/<file>) removed.
std::string bundle_folder() {
  // Looking up the address of this very function finds the library that contains it, not the
  // host's executable.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&bundle_folder), &info) || !info.dli_fname) return {};
  // dli_fname may be relative (the path the library was opened by).
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return {};
  // For example /Plug/Demo.component/Contents/MacOS/Demo gives /Plug/Demo.component.
  return std::filesystem::path(resolved).parent_path().parent_path().parent_path().string();
}

// Values a write would take, refused for a rate that is not finite and above 0.
vau_status check_format(const vau_stream_format& f) {
  const bool canonical = f.format_id == VAU_FORMAT_LINEAR_PCM &&
                         (f.format_flags & VAU_FORMAT_FLAG_FLOAT) != 0 &&
                         (f.format_flags & VAU_FORMAT_FLAG_NON_INTERLEAVED) != 0;
  // The sample layout is judged before the rate, so a format with both wrong is answered as not
  // supported. The channel count is left to set_stream_format, which knows the element it is meant
  // for.
  if (!canonical) return VAU_ERR_FORMAT_NOT_SUPPORTED;
  if (!valid_rate(f.sample_rate)) return VAU_ERR_INVALID_PROPERTY_VALUE;
  return VAU_OK;
}

bool channels_allowed(std::span<const std::uint16_t> table, std::uint32_t fixed,
                      std::uint32_t channels) {
  // Without a layout table the one fixed width is accepted. With a table, the widths of this
  // direction are searched by themselves, and the comparison is made without narrowing channels,
  // so 65538 does not pass for 2.
  if (table.empty()) return channels == fixed;
  return std::find(table.begin(), table.end(), channels) != table.end();
}

// Tests go from the element to the format and then to the channel count, and the record is stored
// only after all have passed. A refused write therefore leaves the previous format in force.
vau_status set_stream_format(AuShimInstance& s, std::uint32_t scope, std::uint32_t element,
                             const vau_stream_format& f) {
  const ShimProcess& p = *s.process;
  if (scope == VAU_SCOPE_INPUT) {
    if (element == 1) {
      if (p.sidechain_width() == 0) return VAU_ERR_INVALID_ELEMENT;
      if (const vau_status st = check_format(f); st != VAU_OK) return st;
      if (f.channels_per_frame != p.sidechain_width()) return VAU_ERR_FORMAT_NOT_SUPPORTED;
      s.sidechain_format = f;
      return VAU_OK;
    }
    if (element != 0 || p.main_input_channels() == 0) return VAU_ERR_INVALID_ELEMENT;
    if (const vau_status st = check_format(f); st != VAU_OK) return st;
    if (!channels_allowed(p.layout_inputs(), p.main_input_channels(), f.channels_per_frame)) {
      return VAU_ERR_FORMAT_NOT_SUPPORTED;
    }
    s.input_format = f;
    return VAU_OK;
  }
  if (scope == VAU_SCOPE_OUTPUT) {
    if (p.output_channels() == 0) return VAU_ERR_INVALID_ELEMENT;
    if (const vau_status st = check_format(f); st != VAU_OK) return st;
    if (!channels_allowed(p.layout_outputs(), p.output_channels(), f.channels_per_frame)) {
      return VAU_ERR_FORMAT_NOT_SUPPORTED;
    }
    s.output_format = f;
    // The output's rate becomes the rate of the instance, which latency and tail time are computed
    // from. A rate written with an input format stays in that input's own record.
    s.sample_rate.store(f.sample_rate, std::memory_order_relaxed);
    return VAU_OK;
  }
  return VAU_ERR_INVALID_SCOPE;
}

vau_status get_stream_format(const AuShimInstance& s, std::uint32_t scope, std::uint32_t element,
                             vau_stream_format& out) {
  const ShimProcess& p = *s.process;
  if (scope == VAU_SCOPE_INPUT) {
    if (element == 0 && p.main_input_channels() != 0) {
      out = s.input_format;
      return VAU_OK;
    }
    if (element == 1 && p.sidechain_width() != 0) {
      out = s.sidechain_format;
      return VAU_OK;
    }
    return VAU_ERR_INVALID_ELEMENT;
  }
  if (scope == VAU_SCOPE_OUTPUT) {
    if (p.output_channels() == 0) return VAU_ERR_INVALID_ELEMENT;
    out = s.output_format;
    return VAU_OK;
  }
  return VAU_ERR_INVALID_SCOPE;
}

void parameter_info(const AuShimInstance& s, const AuParamDescriptor& d, vau_parameter_info& out) {
  out = vau_parameter_info{};
  const char* name = d.name ? d.name : "";
  // strncpy does not terminate a name that fills the field, hence the explicit zero after it. A
  // long name is cut here but stays whole in name_string.
  std::strncpy(out.name, name, sizeof out.name - 1);
  out.name[sizeof out.name - 1] = '\0';
  out.name_string = vcf_string_create_c(name);  // the host releases it
  // A step count of 0 means a continuous parameter, 1 a switch, and more an indexed list; a count
  // of 3 has four values. Only the continuous kind is marked below as able to ramp.
  out.unit = d.step_count == 0 ? VAU_UNIT_GENERIC
                               : (d.step_count == 1 ? VAU_UNIT_BOOLEAN : VAU_UNIT_INDEXED);
  out.min_value = static_cast<float>(d.min);
  out.max_value = static_cast<float>(d.max);
  out.default_value = static_cast<float>(d.default_value);
  out.flags = VAU_PARAM_FLAG_READABLE | VAU_PARAM_FLAG_WRITABLE | VAU_PARAM_FLAG_HAS_NAME_STRING |
              VAU_PARAM_FLAG_VALUES_HAVE_STRINGS | VAU_PARAM_FLAG_NAME_RELEASE;
  if (d.step_count == 0) out.flags |= VAU_PARAM_FLAG_CAN_RAMP;
  // Clump id 0 stands for no group, so the flag is set just for a nonzero id. The host can turn
  // that id into a name through VAU_PROP_PARAMETER_CLUMP_NAME.
  if (const std::uint32_t clump = s.process->clump_id(d.group); clump != 0) {
    out.clump_id = clump;
    out.flags |= VAU_PARAM_FLAG_HAS_CLUMP;
  }
}

// Slot 8's text for a value, or none when it wrote nothing.
std::optional<std::string> formatted(const AuShimInstance& s, std::uint32_t id, double value) {
  const AuCallbacks* table = table_of(s);
  if (!table || !table->param_format_value) return std::nullopt;
  char buffer[kFormatBuffer] = {};
  const std::uint32_t n =
      table->param_format_value(s.context, id, value, buffer, sizeof buffer);
  if (n == 0) return std::nullopt;
  // The count comes from the callback and may be larger than what the buffer holds: an answer of
  // 200 is cut to 127, so the string is never built from bytes beyond the buffer.
  return std::string(buffer, std::min<std::size_t>(n, sizeof buffer - 1));
}

vcf_ref value_strings(const AuShimInstance& s, const AuParamDescriptor& d) {
  std::vector<vcf_ref> strings;
  strings.reserve(d.step_count + 1);
  // The bound is inclusive because step_count counts the steps between values: min 0 with 3 steps
  // gives texts for 0, 1, 2 and 3.
  for (std::uint32_t i = 0; i <= d.step_count; ++i) {
    const std::optional<std::string> text = formatted(s, d.id, d.min + i);
    vcf_ref string = text ? vcf_string_create(text->data(), text->size()) : nullptr;
    // A value without a text still takes a place as an empty string. Leaving it out would shift
    // the later entries, and the host finds the text of min + i at index i.
    strings.push_back(string ? string : vcf_string_create_c(""));
  }
  vcf_ref array = vcf_array_create(strings.data(), strings.size());
  // Drops the references made in the loop. This relies on the array holding its own, so that the
  // strings live as long as the array the host receives.
  for (vcf_ref string : strings) vcf_release(string);
  return array;
}

// Used ahead of creating an object for the host: if the size were first tested in write_out, a
// refused read would leave an object that nobody releases.
template <class T>
bool fits(std::uint32_t size) {
  return size >= sizeof(T);
}

template <class T>
vau_status write_out(const T& value, void* data, std::uint32_t* size) {
  // The size is the room in the buffer on entry and the bytes written on return; a refusal leaves
  // it unchanged. The bytes are copied because the host's pointer need not be aligned for T.
  if (*size < sizeof(T)) return VAU_ERR_INVALID_PROPERTY_VALUE;
  std::memcpy(data, &value, sizeof(T));
  *size = sizeof(T);
  return VAU_OK;
}

// Copies sizeof(T) bytes without a test of its own, so the caller must have checked the size
// first.
template <class T>
T read_in(const void* data) {
  T value;
  std::memcpy(&value, data, sizeof(T));
  return value;
}

}  // namespace

// Answers from the property id and, for the parameter list, the scope; the element is ignored. An
// editor, MIDI mappings or a MIDI output that the plug-in lacks is refused as an invalid property,
// as get_property does for the global scope, so a host is not told a size it cannot read.
vau_status au_v2_get_property_info(void* self, std::uint32_t property, std::uint32_t scope,
                                   std::uint32_t, std::uint32_t* size, bool* writable) {
  const AuShimInstance& s = self_of(self);
  const ShimProcess& p = *s.process;
  std::uint32_t n = 0;
  bool w = false;
  switch (property) {
    // The literal 8 here and in the other cases that pass a reference or pointer assumes 64-bit
    // pointers, while get_property tests against sizeof. The two have to agree for a host that
    // allocates by this answer.
    case VAU_PROP_CLASS_INFO: n = 8; w = true; break;
    case VAU_PROP_MAKE_CONNECTION: n = 16; w = true; break;
    case VAU_PROP_SAMPLE_RATE: n = 8; w = true; break;
    case VAU_PROP_PARAMETER_LIST:
      // Ten parameters need 40 bytes, one 32-bit id each. Outside the global scope the size is 0,
      // matching the empty list that get_property answers there.
      n = scope == VAU_SCOPE_GLOBAL ? 4 * static_cast<std::uint32_t>(p.params().size()) : 0;
      break;
    case VAU_PROP_PARAMETER_INFO: n = sizeof(vau_parameter_info); break;
    case VAU_PROP_STREAM_FORMAT: n = sizeof(vau_stream_format); w = true; break;
    case VAU_PROP_ELEMENT_COUNT: n = 4; break;
    case VAU_PROP_LATENCY: n = 8; break;
    case VAU_PROP_SUPPORTED_NUM_CHANNELS: n = 4 * channel_pairs(p); break;
    case VAU_PROP_MAXIMUM_FRAMES_PER_SLICE: n = 4; w = true; break;
    case VAU_PROP_PARAMETER_VALUE_STRINGS: n = 8; break;
    case VAU_PROP_TAIL_TIME: n = 8; break;
    case VAU_PROP_BYPASS_EFFECT: n = 4; w = true; break;
    case VAU_PROP_LAST_RENDER_ERROR: n = 4; break;
    case VAU_PROP_SET_RENDER_CALLBACK: n = 16; w = true; break;
    case VAU_PROP_FACTORY_PRESETS: n = 8; break;
    case VAU_PROP_HOST_CALLBACKS: n = sizeof(vau_host_callbacks); w = true; break;
    case VAU_PROP_IN_PLACE_PROCESSING: n = 4; break;
    case VAU_PROP_COCOA_UI:
      if (!cocoa_ui_available(s)) return VAU_ERR_INVALID_PROPERTY;
      n = sizeof(vau_view_info);
      break;
    case VAU_PROP_PARAMETER_STRING_FROM_VALUE: n = 24; w = true; break;
    case VAU_PROP_PARAMETER_CLUMP_NAME: n = 16; break;
    case VAU_PROP_PRESENT_PRESET: n = 16; w = true; break;
    case VAU_PROP_OFFLINE_RENDER: n = 4; w = true; break;
    case VAU_PROP_PARAMETER_VALUE_FROM_STRING: n = 24; w = true; break;
    case VAU_PROP_ALL_PARAMETER_MIDI_MAPPINGS:
      if (mapped_params(p) == 0) return VAU_ERR_INVALID_PROPERTY;
      n = static_cast<std::uint32_t>(sizeof(vau_midi_mapping)) * mapped_params(p);
      break;
    case VAU_PROP_MIDI_OUTPUT_CALLBACK_INFO:
      if (!p.midi_output()) return VAU_ERR_INVALID_PROPERTY;
      n = 8;
      break;
    case VAU_PROP_MIDI_OUTPUT_CALLBACK:
      if (!p.midi_output()) return VAU_ERR_INVALID_PROPERTY;
      n = sizeof(vau_midi_output_callback);
      w = true;
      break;
    case VAU_PROP_SHOULD_ALLOCATE_BUFFER: n = 4; w = true; break;
    case kContextProperty: n = 8; break;
    case kCallbacksProperty: n = 8; break;
    default: return VAU_ERR_INVALID_PROPERTY;
  }
  // Either result pointer may be null when the host wants just the other answer, or only to learn
  // whether the property exists.
  if (size) *size = n;
  if (writable) *writable = w;
  return VAU_OK;
}

vau_status au_v2_get_property(void* self, std::uint32_t property, std::uint32_t scope,
                              std::uint32_t element, void* data, std::uint32_t* size) {
  AuShimInstance& s = self_of(self);
  const ShimProcess& p = *s.process;
  // From here on each case may read and write through both pointers. The callback table may still
  // be null, and cases that need it test it themselves.
  if (!data || !size) return VAU_ERR_INVALID_PROPERTY_VALUE;
  const AuCallbacks* table = table_of(s);
  const bool global = scope == VAU_SCOPE_GLOBAL;
  switch (property) {
    case VAU_PROP_CLASS_INFO: {
      if (!table) return VAU_ERR_UNINITIALIZED;
      // The size is tested before the dictionary is built, since a dictionary that could not be
      // written out would have no owner.
      if (!fits<vcf_ref>(*size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      return write_out(class_info_dictionary(s), data, size);
    }
    case VAU_PROP_SAMPLE_RATE:
      return write_out(s.sample_rate.load(std::memory_order_relaxed), data, size);
    case VAU_PROP_PARAMETER_LIST: {
      // Another scope is not an error: it has no parameters, so it gets a list of zero bytes and
      // success.
      if (!global) {
        *size = 0;
        return VAU_OK;
      }
      const auto params = p.params();
      if (*size < 4 * params.size()) return VAU_ERR_INVALID_PROPERTY_VALUE;
      auto* ids = static_cast<std::uint8_t*>(data);
      for (std::size_t i = 0; i < params.size(); ++i) {
        std::memcpy(ids + 4 * i, &params[i].id, 4);
      }
      *size = static_cast<std::uint32_t>(4 * params.size());
      return VAU_OK;
    }
    case VAU_PROP_PARAMETER_INFO: {
      // parameter_info creates a name string that the host must release, so a buffer too small has
      // to be refused before it runs.
      if (*size < sizeof(vau_parameter_info)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      const AuParamDescriptor* d = p.param(element);
      if (!d) return VAU_ERR_INVALID_PARAMETER;
      vau_parameter_info info;
      parameter_info(s, *d, info);
      return write_out(info, data, size);
    }
    case VAU_PROP_STREAM_FORMAT: {
      vau_stream_format f{};
      if (const vau_status st = get_stream_format(s, scope, element, f); st != VAU_OK) return st;
      return write_out(f, data, size);
    }
    case VAU_PROP_ELEMENT_COUNT: {
      std::uint32_t n = 1;
      if (scope == VAU_SCOPE_OUTPUT) n = p.output_channels() != 0 ? 1 : 0;
      if (scope == VAU_SCOPE_INPUT) {
        // A main input with a side chain makes two elements, a main input alone makes one, and no
        // main input makes none.
        n = p.main_input_channels() == 0 ? 0 : (p.sidechain_width() != 0 ? 2 : 1);
      }
      return write_out(n, data, size);
    }
    case VAU_PROP_LATENCY: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      // The plug-in counts in samples and the host is told seconds. A missing table or callback
      // reads as no latency.
      const std::uint32_t samples =
          table && table->latency_samples ? table->latency_samples(s.context) : 0;
      return write_out(seconds(samples, s.sample_rate.load(std::memory_order_relaxed)), data,
                       size);
    }
    case VAU_PROP_SUPPORTED_NUM_CHANNELS: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      const std::uint32_t pairs = channel_pairs(p);
      if (*size < 4 * pairs) return VAU_ERR_INVALID_PROPERTY_VALUE;
      auto* out = static_cast<std::uint8_t*>(data);
      for (std::uint32_t i = 0; i < pairs; ++i) {
        vau_channel_info info{};
        // Inputs and outputs of a layout share an index, so layout_outputs must be as long as
        // layout_inputs. Each pair is two 16-bit counts, 4 bytes in all, which the size test above
        // and the copy below depend on.
        if (p.layout_inputs().empty()) {
          info.inputs = static_cast<std::int16_t>(p.main_input_channels());
          info.outputs = static_cast<std::int16_t>(p.output_channels());
        } else {
          info.inputs = static_cast<std::int16_t>(p.layout_inputs()[i]);
          info.outputs = static_cast<std::int16_t>(p.layout_outputs()[i]);
        }
        std::memcpy(out + 4 * i, &info, 4);
      }
      *size = 4 * pairs;
      return VAU_OK;
    }
    case VAU_PROP_MAXIMUM_FRAMES_PER_SLICE:
      return write_out(s.max_frames.load(std::memory_order_relaxed), data, size);
    case VAU_PROP_PARAMETER_VALUE_STRINGS: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (!table) return VAU_ERR_UNINITIALIZED;
      const AuParamDescriptor* d = p.param(element);
      // Only stepped parameters have a list of texts; a continuous one is refused in the same way
      // as an unknown id.
      if (!d || d->step_count == 0) return VAU_ERR_INVALID_PROPERTY;
      if (!fits<vcf_ref>(*size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      return write_out(value_strings(s, *d), data, size);
    }
    case VAU_PROP_TAIL_TIME: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      const std::uint32_t samples =
          table && table->tail_samples ? table->tail_samples(s.context) : 0;
      return write_out(seconds(samples, s.sample_rate.load(std::memory_order_relaxed)), data,
                       size);
    }
    case VAU_PROP_BYPASS_EFFECT: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      std::uint32_t on = 0;
      const AuComponentDescriptor* d = p.descriptor();
      // The id 0xFFFFFFFF marks a plug-in with no bypass parameter. It then reads as not bypassed,
      // and so does an instance without a table.
      if (table && d && d->bypass_param_id != 0xFFFFFFFFu && table->param_get_value) {
        // The parameter is a double, so it is split at the middle: 0.5 reads as on and 0.49 as
        // off.
        on = table->param_get_value(s.context, d->bypass_param_id) >= 0.5 ? 1 : 0;
      }
      return write_out(on, data, size);
    }
    case VAU_PROP_LAST_RENDER_ERROR:
      return write_out(std::uint32_t{0}, data, size);
    case VAU_PROP_FACTORY_PRESETS: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (!table) return VAU_ERR_UNINITIALIZED;
      const std::uint32_t count = ensure_factory_presets(s);
      if (count == 0) return VAU_ERR_INVALID_PROPERTY;
      if (!fits<vcf_ref>(*size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      std::vector<const void*> items(count);
      // The array is filled with the addresses of the instance's own preset records, not with
      // copies. Those records must stay in place for as long as the host uses the array.
      for (std::uint32_t i = 0; i < count; ++i) items[i] = &s.factory_presets[i];
      return write_out(vcf_array_create_raw(items.data(), items.size()), data, size);
    }
    case VAU_PROP_IN_PLACE_PROCESSING:
      return write_out(std::uint32_t{p.main_input_channels() != 0 ? 1u : 0u}, data, size);
    case VAU_PROP_COCOA_UI: {
      if (!cocoa_ui_available(s)) return VAU_ERR_INVALID_PROPERTY;
      // Tested ahead of the two create calls, whose objects pass to the host with the record.
      if (*size < sizeof(vau_view_info)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      const std::string folder = bundle_folder();
      vau_view_info info{vcf_url_create_folder(folder.data(), folder.size()),
                         vcf_string_create_c(varne_au_view_factory_class_name())};
      return write_out(info, data, size);
    }
    case VAU_PROP_PARAMETER_STRING_FROM_VALUE: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (*size < sizeof(vau_string_from_value)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      if (!table) return VAU_ERR_UNINITIALIZED;
      auto record = read_in<vau_string_from_value>(data);
      double value = 0.0;
      // The host may point to a value to be formatted. With a null pointer the parameter's current
      // value is used, or 0 if the plug-in offers no way to read it.
      if (record.value) {
        value = *record.value;
      } else if (table->param_get_value) {
        value = table->param_get_value(s.context, record.parameter);
      }
      const std::optional<std::string> text = formatted(s, record.parameter, value);
      if (!text) return VAU_ERR_INVALID_PARAMETER;
      // The record is a copy of the host's with its input fields kept; only out_string is filled
      // in before it goes back. The string is not released here, as the reference goes to the
      // host.
      record.out_string = vcf_string_create(text->data(), text->size());
      if (!record.out_string) return VAU_ERR_INVALID_PARAMETER;
      return write_out(record, data, size);
    }
    case VAU_PROP_PARAMETER_CLUMP_NAME: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (*size < sizeof(vau_clump_name)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      // The same buffer carries the question and the answer: clump_id is read from it, and the
      // whole record is written back with the name added.
      auto record = read_in<vau_clump_name>(data);
      const char* name = p.clump_name(record.clump_id);
      if (!name) return VAU_ERR_INVALID_PROPERTY_VALUE;
      record.out_name = vcf_string_create_c(name);
      return write_out(record, data, size);
    }
    case VAU_PROP_PRESENT_PRESET: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (*size < sizeof(vau_preset)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      // The extra reference is for the host. Without it, a host that releases the name it was
      // given would free the one the instance still holds.
      return write_out(vau_preset{s.preset_number, vcf_retain(s.preset_name)}, data, size);
    }
    case VAU_PROP_OFFLINE_RENDER:
      return write_out(s.offline_render, data, size);
    case VAU_PROP_PARAMETER_VALUE_FROM_STRING: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (*size < sizeof(vau_value_from_string)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      if (!table || !table->param_parse_value) return VAU_ERR_UNINITIALIZED;
      auto record = read_in<vau_value_from_string>(data);
      const char* text = vcf_string_utf8(record.string);
      // A text of 255 bytes is the longest accepted, which leaves at least one zero byte at the
      // end of the buffer below. The parse callback gets no length, so it depends on that
      // terminator.
      if (!text || vcf_string_length(record.string) >= kParseBuffer) {
        return VAU_ERR_INVALID_PARAMETER;
      }
      char buffer[kParseBuffer] = {};
      std::memcpy(buffer, text, vcf_string_length(record.string));
      double value = 0.0;
      if (!table->param_parse_value(s.context, record.parameter, buffer, &value)) {
        return VAU_ERR_INVALID_PARAMETER;
      }
      record.out_value = static_cast<float>(value);
      return write_out(record, data, size);
    }
    case VAU_PROP_ALL_PARAMETER_MIDI_MAPPINGS: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      const std::uint32_t mapped = mapped_params(p);
      if (mapped == 0) return VAU_ERR_INVALID_PROPERTY;
      if (*size < sizeof(vau_midi_mapping) * mapped) return VAU_ERR_INVALID_PROPERTY_VALUE;
      auto* out = static_cast<std::uint8_t*>(data);
      std::size_t i = 0;
      for (const AuParamDescriptor& d : p.params()) {
        // Unmapped parameters are passed over without advancing i, so the records lie side by side
        // in the host's buffer and their number equals mapped.
        if (d.midi_status == 0) continue;
        vau_midi_mapping m{};
        m.scope = VAU_SCOPE_GLOBAL;
        m.parameter = d.id;
        // A channel of 0xFFFF means any channel: the status is passed on with the flag set.
        // Otherwise the channel goes into the low four bits, so status B0 on channel 3 becomes B3.
        if (d.midi_channel == 0xFFFF) {
          m.flags = VAU_MIDI_MAPPING_ANY_CHANNEL;
          m.status = d.midi_status;
        } else {
          m.status = static_cast<std::uint8_t>(d.midi_status | (d.midi_channel & 0x0F));
        }
        m.data1 = d.midi_data1;
        std::memcpy(out + sizeof m * i++, &m, sizeof m);
      }
      *size = static_cast<std::uint32_t>(sizeof(vau_midi_mapping) * mapped);
      return VAU_OK;
    }
    case VAU_PROP_MIDI_OUTPUT_CALLBACK_INFO: {
      if (!p.midi_output()) return VAU_ERR_INVALID_PROPERTY;
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (!fits<vcf_ref>(*size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      vcf_ref name = vcf_string_create_c("Varne MIDI Out");
      vcf_ref names = vcf_array_create(&name, 1);
      // The array was made from this string and the reference from its creation is no longer
      // needed. The array itself goes to the host unreleased.
      vcf_release(name);
      return write_out(names, data, size);
    }
    case VAU_PROP_MIDI_OUTPUT_CALLBACK:
      if (!p.midi_output()) return VAU_ERR_INVALID_PROPERTY;
      if (!global) return VAU_ERR_INVALID_SCOPE;
      // The record may be in the middle of a write on another thread, so the read is tried a
      // bounded number of times. If none of them succeeds the host gets an empty record, with
      // success.
      return write_out(s.midi_output.read(kSettledReadTries).value_or(vau_midi_output_callback{}),
                       data, size);
    case VAU_PROP_SHOULD_ALLOCATE_BUFFER:
      // A constant answer: set_property accepts a value for this property but does not store it.
      return write_out(std::uint32_t{1}, data, size);
    case kContextProperty:
      // What is written is the pointer itself, not what it points to, so the reader needs room for
      // one pointer and must not use it after the instance has closed.
      return write_out(s.context, data, size);
    case kCallbacksProperty:
      return write_out(p.callbacks(), data, size);
    default:
      return VAU_ERR_INVALID_PROPERTY;
  }
}

vau_status au_v2_set_property(void* self, std::uint32_t property, std::uint32_t scope,
                              std::uint32_t element, const void* data, std::uint32_t size) {
  AuShimInstance& s = self_of(self);
  const ShimProcess& p = *s.process;
  const AuCallbacks* table = table_of(s);
  const bool global = scope == VAU_SCOPE_GLOBAL;
  // Null data is let through for the host callbacks alone, where it means that they are all
  // withdrawn. The other cases read from data without testing it again.
  if (!data && property != VAU_PROP_HOST_CALLBACKS) return VAU_ERR_INVALID_PROPERTY_VALUE;
  switch (property) {
    case VAU_PROP_CLASS_INFO:
      if (!table) return VAU_ERR_UNINITIALIZED;
      if (!fits<vcf_ref>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      // The data holds a reference to the dictionary, so it is the reference that is copied out of
      // the buffer and not the dictionary.
      return apply_class_info(s, read_in<vcf_ref>(data));
    case VAU_PROP_MAKE_CONNECTION: {
      if (scope != VAU_SCOPE_INPUT) return VAU_ERR_INVALID_SCOPE;
      if (!fits<vau_connection>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      // A connection and a render callback are two ways to feed the same input. The record is
      // written with an empty callback, so the connection replaces a callback set earlier;
      // VAU_PROP_SET_RENDER_CALLBACK does the reverse.
      const auto connection = read_in<vau_connection>(data);
      if (element == 1 && p.sidechain_width() == 0) return VAU_ERR_INVALID_ELEMENT;
      (element == 1 ? s.sidechain_input : s.main_input).write(InputSource{{}, connection});
      return VAU_OK;
    }
    case VAU_PROP_SAMPLE_RATE: {
      if (!fits<double>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      const double rate = read_in<double>(data);
      if (!valid_rate(rate)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      s.sample_rate.store(rate, std::memory_order_relaxed);
      // All three formats follow the instance's rate. Otherwise a later read of a stream format
      // would report a rate that is no longer in use.
      s.input_format.sample_rate = rate;
      s.output_format.sample_rate = rate;
      s.sidechain_format.sample_rate = rate;
      return VAU_OK;
    }
    case VAU_PROP_STREAM_FORMAT:
      if (!fits<vau_stream_format>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      return set_stream_format(s, scope, element, read_in<vau_stream_format>(data));
    case VAU_PROP_MAXIMUM_FRAMES_PER_SLICE: {
      if (!fits<std::uint32_t>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      const auto frames = read_in<std::uint32_t>(data);
      if (frames > kMostMaxFrames) return VAU_ERR_INVALID_PROPERTY_VALUE;
      // Stored before the listeners are told, so that one that reads the property back gets the
      // new value.
      s.max_frames.store(frames, std::memory_order_relaxed);
      notify_listeners(s, VAU_PROP_MAXIMUM_FRAMES_PER_SLICE);
      return VAU_OK;
    }
    case VAU_PROP_BYPASS_EFFECT: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (!fits<std::uint32_t>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      const AuComponentDescriptor* d = p.descriptor();
      // A plug-in without a bypass parameter still answers success; the write has no effect and
      // the property goes on reading as 0.
      if (table && d && d->bypass_param_id != 0xFFFFFFFFu && table->param_set_value) {
        table->param_set_value(s.context, d->bypass_param_id,
                                  read_in<std::uint32_t>(data) != 0 ? 1.0 : 0.0);
      }
      return VAU_OK;
    }
    case VAU_PROP_SET_RENDER_CALLBACK: {
      if (scope != VAU_SCOPE_INPUT) return VAU_ERR_INVALID_SCOPE;
      if (!fits<vau_render_callback>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      // Copied out before the element test, but stored only after it, so a callback for a side
      // chain that the plug-in does not have changes nothing.
      const auto callback = read_in<vau_render_callback>(data);
      if (element == 1 && p.sidechain_width() == 0) return VAU_ERR_INVALID_ELEMENT;
      (element == 1 ? s.sidechain_input : s.main_input).write(InputSource{callback, {}});
      return VAU_OK;
    }
    case VAU_PROP_HOST_CALLBACKS: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      vau_host_callbacks callbacks{};
      if (data) {
        // Whole fields only: a procedure cut short by the size would be called at a wrong
        // address.
        const std::size_t whole = std::min<std::size_t>(size, sizeof callbacks) /
                                  sizeof(void*) * sizeof(void*);
        // With 8-byte pointers a size of 20 copies 16 bytes, two whole fields. The remaining
        // fields keep the null they were initialised with, as do all of them when data is null.
        std::memcpy(&callbacks, data, whole);
      }
      s.host_callbacks.write(callbacks);
      return VAU_OK;
    }
    case VAU_PROP_PRESENT_PRESET: {
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (!fits<vau_preset>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      const auto preset = read_in<vau_preset>(data);
      vcf_ref name = preset.name;
      // A number of 0 or more names a factory preset and loads it. A negative one changes only the
      // name and number kept here, without touching the plug-in's state.
      if (preset.number >= 0) {
        const auto number = static_cast<std::uint32_t>(preset.number);
        // ensure_factory_presets comes first because it also provides the records that the name is
        // taken from below. An unknown number or a failed load returns before the current preset's
        // name and number are replaced.
        if (number >= ensure_factory_presets(s) || !table || !table->factory_preset_load ||
            !table->factory_preset_load(s.context, number)) {
          return VAU_ERR_INVALID_PROPERTY_VALUE;
        }
        if (!name) name = s.factory_presets[number].name;
      }
      // The new name is retained before the old one is released, because both may be the same
      // string, for instance when a host writes back the preset it has just read. A preset without
      // any name is called Untitled.
      vcf_ref kept = name ? vcf_retain(name) : vcf_string_create_c("Untitled");
      vcf_release(s.preset_name);
      s.preset_name = kept;
      s.preset_number = preset.number;
      // Sent once both the name and the number are in place, so that a listener does not read the
      // new one of the pair with the old other.
      notify_listeners(s, VAU_PROP_PRESENT_PRESET);
      return VAU_OK;
    }
    case VAU_PROP_OFFLINE_RENDER: {
      if (!fits<std::uint32_t>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      // The host's value is kept as written and read back unchanged, while the plug-in is told one
      // of two modes: a write of 5 reads back as 5 and passes mode 2. Without a table the value is
      // stored and no callback is made.
      s.offline_render = read_in<std::uint32_t>(data);
      if (table && table->set_render_mode) {
        table->set_render_mode(s.context, s.offline_render != 0 ? 2 : 0);
      }
      return VAU_OK;
    }
    case VAU_PROP_MIDI_OUTPUT_CALLBACK:
      if (!global) return VAU_ERR_INVALID_SCOPE;
      if (!fits<vau_midi_output_callback>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      // The whole record is replaced in one write, so the procedure and its user pointer change
      // together; both are needed by the output code, which passes the pointer back on each call.
      s.midi_output.write(read_in<vau_midi_output_callback>(data));
      return VAU_OK;
    case VAU_PROP_SHOULD_ALLOCATE_BUFFER:
      // The size is still tested so that a malformed write is refused, but the value has no
      // effect.
      if (!fits<std::uint32_t>(size)) return VAU_ERR_INVALID_PROPERTY_VALUE;
      return VAU_OK;
    default:
      return VAU_ERR_INVALID_PROPERTY;
  }
}

}  // namespace varne::au_shim
