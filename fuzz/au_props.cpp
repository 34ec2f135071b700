// A host's property traffic with the instrument's Audio Unit: SetProperty, GetProperty and
// GetPropertyInfo for every property id (and unknown ones) with any scope, element and size and
// any contents, between Initialize, Uninitialize, Reset and Render. A buffer is exactly as large
// as the size the host gives, so a component that reads or writes past it is caught. Fields that
// the contract makes pointers (values, units, procedures) get real ones of any kind, or null: the
// component must take every call or refuse it, never crash, and render finite samples.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "fuzz/au_host.h"
#include "fuzz/byte_reader.h"
#include "fuzz/check.h"

namespace {

constexpr double kPropsRate = 8000.0;
constexpr std::uint32_t kPropsBlock = 256;

constexpr std::array<std::uint32_t, 30> kPropertyIds = {
    VAU_PROP_CLASS_INFO,
    VAU_PROP_MAKE_CONNECTION,
    VAU_PROP_SAMPLE_RATE,
    VAU_PROP_PARAMETER_LIST,
    VAU_PROP_PARAMETER_INFO,
    VAU_PROP_STREAM_FORMAT,
    VAU_PROP_ELEMENT_COUNT,
    VAU_PROP_LATENCY,
    VAU_PROP_SUPPORTED_NUM_CHANNELS,
    VAU_PROP_MAXIMUM_FRAMES_PER_SLICE,
    VAU_PROP_PARAMETER_VALUE_STRINGS,
    VAU_PROP_TAIL_TIME,
    VAU_PROP_BYPASS_EFFECT,
    VAU_PROP_LAST_RENDER_ERROR,
    VAU_PROP_SET_RENDER_CALLBACK,
    VAU_PROP_FACTORY_PRESETS,
    VAU_PROP_HOST_CALLBACKS,
    VAU_PROP_IN_PLACE_PROCESSING,
    VAU_PROP_COCOA_UI,
    VAU_PROP_PARAMETER_STRING_FROM_VALUE,
    VAU_PROP_PARAMETER_CLUMP_NAME,
    VAU_PROP_PRESENT_PRESET,
    VAU_PROP_OFFLINE_RENDER,
    VAU_PROP_PARAMETER_VALUE_FROM_STRING,
    VAU_PROP_ALL_PARAMETER_MIDI_MAPPINGS,
    VAU_PROP_MIDI_OUTPUT_CALLBACK_INFO,
    VAU_PROP_MIDI_OUTPUT_CALLBACK,
    VAU_PROP_SHOULD_ALLOCATE_BUFFER,
    64000,
    64001,
};

// What the host's procedures answer, set by the input.
struct HostAnswers {
  vau_status status = VAU_OK;
  double beat = 0.0;
  double tempo = 0.0;
  float numerator = 0.0f;
  std::uint32_t denominator = 0;
  double downbeat = 0.0;
  bool playing = false;
  double position = 0.0;
  double cycle_start = 0.0;
  double cycle_end = 0.0;
  float input_sample = 0.0f;
};

HostAnswers& answers() {
  static HostAnswers a;
  return a;
}

vau_status host_beat(void*, double* beat, double* tempo) {
  if (beat) *beat = answers().beat;
  if (tempo) *tempo = answers().tempo;
  return answers().status;
}

vau_status host_musical_time(void*, std::uint32_t* to_next, float* numerator,
                             std::uint32_t* denominator, double* downbeat) {
  if (to_next) *to_next = 0;
  if (numerator) *numerator = answers().numerator;
  if (denominator) *denominator = answers().denominator;
  if (downbeat) *downbeat = answers().downbeat;
  return answers().status;
}

vau_status host_transport(void*, bool* playing, bool* changed, double* position, bool* cycling,
                          double* cycle_start, double* cycle_end) {
  if (playing) *playing = answers().playing;
  if (changed) *changed = true;
  if (position) *position = answers().position;
  if (cycling) *cycling = answers().playing;
  if (cycle_start) *cycle_start = answers().cycle_start;
  if (cycle_end) *cycle_end = answers().cycle_end;
  return answers().status;
}

vau_status host_transport2(void* user, bool* playing, bool* recording, bool* changed,
                           double* position, bool* cycling, double* cycle_start,
                           double* cycle_end) {
  if (recording) *recording = !answers().playing;
  return host_transport(user, playing, changed, position, cycling, cycle_start, cycle_end);
}

// An input callback: the host's samples, whatever they are.
vau_status host_input(void*, std::uint32_t*, const vau_time_stamp*, std::uint32_t,
                      std::uint32_t frames, vau_buffer_list* buffers) {
  if (!buffers) return VAU_OK;
  for (std::uint32_t i = 0; i < buffers->count; ++i) {
    auto* samples = static_cast<float*>(buffers->buffers[i].data);
    const std::uint32_t n = std::min(frames, buffers->buffers[i].byte_size / 4);
    for (std::uint32_t k = 0; samples && k < n; ++k) samples[k] = answers().input_sample;
  }
  return answers().status;
}

// The MIDI the component sends: every packet lies inside the list it was handed in.
vau_status host_midi_output(void*, const vau_time_stamp*, std::uint32_t,
                            const vau_midi_packet_list* list) {
  FUZZ_CHECK(list != nullptr);
  const vau_midi_packet* packet = list->packets;
  for (std::uint32_t i = 0; i < list->count; ++i) {
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < packet->length; ++k) sum += packet->data[k];
    (void)sum;
    packet = vau_midi_packet_next(packet);
  }
  return answers().status;
}

template <class T>
void write_field(std::vector<std::uint8_t>& buffer, std::size_t offset, T value) {
  if (offset + sizeof value <= buffer.size()) std::memcpy(buffer.data() + offset, &value, sizeof value);
}

template <class T>
T read_field(const std::vector<std::uint8_t>& buffer, std::size_t offset) {
  T value{};
  if (offset + sizeof value <= buffer.size()) std::memcpy(&value, buffer.data() + offset, sizeof value);
  return value;
}

// Shared values of every kind for the fields that hold one, made once per input.
struct Values {
  std::vector<vcf_ref> all;

  explicit Values(ByteReader& in) {
    const std::uint8_t n = in.u8() % 32;
    std::vector<char> text(n);
    for (char& c : text) c = static_cast<char>(in.u8());
    if (vcf_ref string = vcf_string_create(text.data(), text.size())) all.push_back(string);
    // A document with a name and a state the bytes spell (whole restores are the state
    // target's: a kit takes far longer to load than the calls of an input).
    vcf_ref document = vcf_dictionary_create();
    vcf_ref name_key = vcf_string_create_c("name");
    vcf_ref state_key = vcf_string_create_c("varne_state");
    vcf_ref state = vcf_data_create(text.data(), text.size());
    if (!all.empty()) vcf_dictionary_set(document, name_key, all.front());
    vcf_dictionary_set(document, state_key, state);
    vcf_release(state);
    vcf_release(state_key);
    vcf_release(name_key);
    all.push_back(document);
    all.push_back(vcf_data_create(text.data(), text.size()));
    all.push_back(vcf_number_create_f64(in.f64()));
    all.push_back(vcf_dictionary_create());
    all.push_back(vcf_array_create(all.data(), all.size()));
    all.push_back(vcf_url_create_folder(text.data(), text.size()));
  }
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;
  ~Values() {
    for (vcf_ref v : all) vcf_release(v);
  }

  vcf_ref pick(std::uint8_t b) const {
    const std::size_t i = b % (all.size() + 1);
    return i == all.size() ? nullptr : all[i];
  }
};

std::uint32_t property_id(ByteReader& in) {
  const std::uint8_t b = in.u8();
  return b == 0xFF ? in.u32() : kPropertyIds[b % kPropertyIds.size()];
}

std::uint32_t scope_of(ByteReader& in) {
  const std::uint8_t b = in.u8();
  return b == 0xFF ? in.u32() : b % 4;
}

std::uint32_t element_of(ByteReader& in) {
  const std::uint8_t b = in.u8();
  return b == 0xFF ? in.u32() : b % 3;
}

template <class F>
void* proc_or_null(std::uint8_t b, F* proc) {
  return (b & 1) ? reinterpret_cast<void*>(proc) : nullptr;
}

void set_property(ByteReader& in, vau_unit unit, const Values& values) {
  const std::uint32_t id = property_id(in);
  const std::uint32_t scope = scope_of(in);
  const std::uint32_t element = element_of(in);
  const std::uint8_t shape = in.u8();
  std::vector<std::uint8_t> buffer(in.u8() % 65);
  in.fill(buffer);
  switch (id) {
    case VAU_PROP_CLASS_INFO:
      write_field(buffer, 0, values.pick(in.u8()));
      break;
    case VAU_PROP_MAKE_CONNECTION:
      write_field(buffer, 0, (shape & 2) ? unit : nullptr);
      break;
    case VAU_PROP_SET_RENDER_CALLBACK:
      write_field(buffer, 0, proc_or_null(shape, &host_input));
      write_field(buffer, 8, static_cast<void*>(nullptr));
      break;
    case VAU_PROP_HOST_CALLBACKS:
      write_field(buffer, 0, static_cast<void*>(nullptr));
      write_field(buffer, 8, proc_or_null(shape, &host_beat));
      write_field(buffer, 16, proc_or_null(shape >> 1, &host_musical_time));
      write_field(buffer, 24, proc_or_null(shape >> 2, &host_transport));
      write_field(buffer, 32, proc_or_null(shape >> 3, &host_transport2));
      break;
    case VAU_PROP_PRESENT_PRESET:
      write_field(buffer, 8, values.pick(in.u8()));
      break;
    case VAU_PROP_MIDI_OUTPUT_CALLBACK:
      write_field(buffer, 0, proc_or_null(shape, &host_midi_output));
      write_field(buffer, 8, static_cast<void*>(nullptr));
      break;
    default:
      break;
  }
  // A host may hand no data at all, or a buffer of exactly the size it gives.
  std::unique_ptr<std::uint8_t[]> exact;
  if (!buffer.empty()) {
    exact = std::make_unique<std::uint8_t[]>(buffer.size());
    std::memcpy(exact.get(), buffer.data(), buffer.size());
  }
  const void* data = (shape & 0x80) ? nullptr : exact.get();
  (void)vau_unit_set_property(unit, id, scope, element, data,
                              static_cast<std::uint32_t>(buffer.size()));
  vau_main_drain();
}

// Releases what a property read hands the caller.
void release_read(std::uint32_t id, const std::vector<std::uint8_t>& buffer) {
  switch (id) {
    case VAU_PROP_CLASS_INFO:
    case VAU_PROP_PARAMETER_VALUE_STRINGS:
    case VAU_PROP_FACTORY_PRESETS:
    case VAU_PROP_MIDI_OUTPUT_CALLBACK_INFO:
      vcf_release(read_field<vcf_ref>(buffer, 0));
      break;
    case VAU_PROP_PARAMETER_INFO:
      vcf_release(read_field<vcf_ref>(buffer, offsetof(vau_parameter_info, name_string)));
      break;
    case VAU_PROP_COCOA_UI:
      vcf_release(read_field<vcf_ref>(buffer, 0));
      vcf_release(read_field<vcf_ref>(buffer, 8));
      break;
    case VAU_PROP_PARAMETER_STRING_FROM_VALUE:
      vcf_release(read_field<vcf_ref>(buffer, 16));
      break;
    case VAU_PROP_PARAMETER_CLUMP_NAME:
    case VAU_PROP_PRESENT_PRESET:
      vcf_release(read_field<vcf_ref>(buffer, 8));
      break;
    default:
      break;
  }
}

void get_property(ByteReader& in, vau_unit unit, const Values& values) {
  const std::uint32_t id = property_id(in);
  const std::uint32_t scope = scope_of(in);
  const std::uint32_t element = element_of(in);
  const std::uint8_t shape = in.u8();
  std::vector<std::uint8_t> buffer(in.u8() % 129);
  in.fill(buffer);
  const float value = in.f32();
  // The fields a read takes from the caller; the answer fields start zeroed, as hosts set them.
  switch (id) {
    case VAU_PROP_PARAMETER_STRING_FROM_VALUE:
      write_field(buffer, 8, (shape & 2) ? &value : nullptr);
      write_field(buffer, 16, static_cast<void*>(nullptr));
      break;
    case VAU_PROP_PARAMETER_VALUE_FROM_STRING:
      write_field(buffer, 8, values.pick(in.u8()));
      break;
    case VAU_PROP_PARAMETER_CLUMP_NAME:
      write_field(buffer, 8, static_cast<void*>(nullptr));
      break;
    default:
      break;
  }
  const std::uint32_t given = static_cast<std::uint32_t>(buffer.size());
  std::uint32_t size = given;
  std::unique_ptr<std::uint8_t[]> exact;
  if (!buffer.empty()) {
    exact = std::make_unique<std::uint8_t[]>(buffer.size());
    std::memcpy(exact.get(), buffer.data(), buffer.size());
  }
  void* data = (shape & 0x80) ? nullptr : exact.get();
  const vau_status status =
      vau_unit_get_property(unit, id, scope, element, data, (shape & 0x40) ? nullptr : &size);
  if (status == VAU_OK && data) {
    FUZZ_CHECK(size <= given);
    std::memcpy(buffer.data(), exact.get(), buffer.size());
    release_read(id, buffer);
  }
  vau_main_drain();
}

void get_property_info(ByteReader& in, vau_unit unit) {
  const std::uint32_t id = property_id(in);
  const std::uint32_t scope = scope_of(in);
  const std::uint32_t element = element_of(in);
  const std::uint8_t shape = in.u8();
  std::uint32_t size = 0;
  bool writable = false;
  (void)vau_unit_get_property_info(unit, id, scope, element, (shape & 1) ? &size : nullptr,
                                   (shape & 2) ? &writable : nullptr);
}

void host_answers(ByteReader& in) {
  HostAnswers& a = answers();
  a.status = (in.u8() & 1) ? VAU_OK : VAU_ERR_INVALID_PROPERTY;
  a.beat = in.f64();
  a.tempo = in.f64();
  a.numerator = in.f32();
  a.denominator = in.u32();
  a.downbeat = in.f64();
  a.playing = (in.u8() & 1) != 0;
  a.position = in.f64();
  a.cycle_start = in.f64();
  a.cycle_end = in.f64();
  a.input_sample = in.f32();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One instance for the run (opening one takes far longer than the calls of an input), set up
  // as a host sets it up before every input.
  static dobrix::fuzz::AuHost host(kPropsRate, kPropsBlock);
  host.set_up();
  answers() = HostAnswers{};
  const vau_unit unit = host.unit();

  ByteReader in{{data, size}};
  const Values values(in);
  int calls = 0;
  int renders = 0;
  while (in.more() && calls++ < 64) {
    switch (in.u8() % 10) {
      case 0:
      case 1:
      case 2:
        set_property(in, unit, values);
        break;
      case 3:
      case 4:
        get_property(in, unit, values);
        break;
      case 5:
        get_property_info(in, unit);
        break;
      case 6:
        host_answers(in);
        break;
      case 7: {
        const std::uint8_t which = in.u8() % 3;
        const vau_status status = which == 0   ? vau_unit_initialize(unit)
                                  : which == 1 ? vau_unit_uninitialize(unit)
                                               : vau_unit_reset(unit, scope_of(in), element_of(in));
        (void)status;
        vau_main_drain();
        break;
      }
      default: {
        // A few blocks an input: a long one under the sanitizers takes a good part of a second.
        if (++renders > 8) break;
        if (in.u8() & 1) (void)vau_unit_midi_event(unit, 0x90, in.u8(), 100, in.u8());
        const std::uint32_t low = in.u8();
        const std::uint32_t frames = low | (in.u8() & 3u) << 8;
        // Render checks every sample it answers for.
        (void)host.render(frames);
        break;
      }
    }
  }
  return 0;
}
