/* The plug-in library's platform: a small stand-in for the component interface of an audio-unit
 * host, its shared values, main queue, event listeners, view classes and MIDI packet lists.
 * One shared library holds the one main queue, listener list, class registry and allocator that
 * a plug-in library and its host share. The numbers (selectors, property ids, scopes, status
 * codes, flags and record sizes) are those the component contract fixes; all names are ours.
 * Plain C11, so that a component or a host written in C can use it. */
#ifndef VARNE_AU_PLATFORM_VAU_PLATFORM_H
#define VARNE_AU_PLATFORM_VAU_PLATFORM_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define VAU_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define VAU_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#define VAU_API __attribute__((visibility("default")))

/* ---- Status codes ---------------------------------------------------------------------- */

typedef int32_t vau_status;
enum {
  VAU_OK = 0,
  VAU_ERR_UNIMPLEMENTED = -4, /* the component has no function for the selector */
  VAU_ERR_NO_MEMORY = -108,
  VAU_ERR_INVALID_PROPERTY_VALUE = -10851,
  VAU_ERR_INVALID_SCOPE = -10866,
  VAU_ERR_UNINITIALIZED = -10867,
  VAU_ERR_FORMAT_NOT_SUPPORTED = -10868,
  VAU_ERR_TOO_MANY_FRAMES = -10874,
  VAU_ERR_FAILED_INITIALIZATION = -10875,
  VAU_ERR_INVALID_ELEMENT = -10877,
  VAU_ERR_INVALID_PARAMETER = -10878,
  VAU_ERR_INVALID_PROPERTY = -10879
};

/* ---- Memory shared by the library and its host -------------------------------------------- */

/* One allocator for blocks that cross between the plug-in and its host (state copies). */
VAU_API void* vau_alloc(size_t size);
VAU_API void* vau_alloc_zeroed(size_t size);
VAU_API void vau_free(void* block); /* null is ignored */
/* Blocks from vau_alloc not yet freed. */
VAU_API size_t vau_live_blocks(void);

/* ---- Shared values ------------------------------------------------------------------------
 * Counted, immutable once made (a dictionary may still be filled by its maker). Create and copy
 * functions hand out one count (+1); get functions borrow (0). Retain and release ignore null. */

typedef struct vcf_object vcf_object;
typedef const vcf_object* vcf_ref;

typedef enum vcf_type {
  VCF_NONE = 0,
  VCF_STRING = 1,
  VCF_DATA = 2,
  VCF_NUMBER = 3,
  VCF_ARRAY = 4,
  VCF_DICTIONARY = 5,
  VCF_URL = 6
} vcf_type;

VAU_API vcf_ref vcf_retain(vcf_ref value);
VAU_API void vcf_release(vcf_ref value);
VAU_API long vcf_retain_count(vcf_ref value); /* 0 for null */
VAU_API vcf_type vcf_type_of(vcf_ref value);  /* VCF_NONE for null */

/* A string of UTF-8 bytes; null when they are not valid UTF-8. */
VAU_API vcf_ref vcf_string_create(const char* utf8, size_t length);
VAU_API vcf_ref vcf_string_create_c(const char* utf8); /* NUL-terminated */
VAU_API const char* vcf_string_utf8(vcf_ref string);   /* NUL-terminated; null if no string */
VAU_API size_t vcf_string_length(vcf_ref string);      /* bytes */

VAU_API vcf_ref vcf_data_create(const void* bytes, size_t length);
VAU_API const uint8_t* vcf_data_bytes(vcf_ref data);
VAU_API size_t vcf_data_length(vcf_ref data);

VAU_API vcf_ref vcf_number_create_i32(int32_t value);
VAU_API vcf_ref vcf_number_create_f64(double value);
VAU_API bool vcf_number_get_i32(vcf_ref number, int32_t* out); /* false if no number */
VAU_API bool vcf_number_get_f64(vcf_ref number, double* out);

/* An array that retains its values (and releases them with itself). */
VAU_API vcf_ref vcf_array_create(const vcf_ref* values, size_t count);
/* An array of plain pointers that it neither retains nor releases (a preset list). */
VAU_API vcf_ref vcf_array_create_raw(const void* const* items, size_t count);
VAU_API size_t vcf_array_count(vcf_ref array);
VAU_API bool vcf_array_retains(vcf_ref array); /* false for a raw array */
VAU_API const void* vcf_array_at(vcf_ref array, size_t index); /* borrowed; null past the end */

/* A dictionary of string keys; it retains keys and values. */
VAU_API vcf_ref vcf_dictionary_create(void);
/* Sets or replaces the value of the key; false when an argument is not of its kind. */
VAU_API bool vcf_dictionary_set(vcf_ref dictionary, vcf_ref key, vcf_ref value);
VAU_API vcf_ref vcf_dictionary_get(vcf_ref dictionary, const char* key); /* borrowed, or null */
VAU_API size_t vcf_dictionary_count(vcf_ref dictionary);
/* The key and value at a position (insertion order), borrowed; false past the end. */
VAU_API bool vcf_dictionary_entry(vcf_ref dictionary, size_t index, vcf_ref* key, vcf_ref* value);

/* A folder location. */
VAU_API vcf_ref vcf_url_create_folder(const char* path, size_t length);
VAU_API const char* vcf_url_path(vcf_ref url);

/* The binary file form of a value (strings, data, numbers, retaining arrays, dictionaries and
 * locations), as data; null for a value that has none (a raw array). */
VAU_API vcf_ref vcf_binary_write(vcf_ref value);
/* The value that a binary form holds; null when the bytes are not one. */
VAU_API vcf_ref vcf_binary_read(const void* bytes, size_t length);

/* ---- Main queue ----------------------------------------------------------------------------
 * Jobs posted from any thread run on the main thread, in vau_main_drain, once due; jobs of one
 * thread run in the order they were posted. */

typedef void (*vau_job_fn)(void* context);
typedef uint64_t (*vau_clock_fn)(void* context);

VAU_API void vau_main_post(vau_job_fn job, void* context);
VAU_API void vau_main_post_after(uint64_t delay_ns, vau_job_fn job, void* context);
/* Runs the jobs and timer ticks due now; main thread only (elsewhere nothing runs). Returns the
 * number of jobs and ticks run. */
VAU_API size_t vau_main_drain(void);

typedef struct vau_timer vau_timer;
typedef void (*vau_timer_fn)(vau_timer* timer, void* context);
/* A repeating timer on the main queue, first due one interval from now. `dispose` (may be null)
 * runs once, when the timer is invalidated. */
VAU_API vau_timer* vau_timer_start(uint64_t interval_ns, vau_timer_fn tick, void* context,
                                   vau_job_fn dispose);
/* Stops the timer and disposes its context; a second call before the next drain is ignored. The
 * handle is gone after the next drain. */
VAU_API void vau_timer_invalidate(vau_timer* timer);

VAU_API bool vau_is_main_thread(void);
VAU_API uint64_t vau_thread_id(void);
/* The queue's clock in nanoseconds: monotonic, or the given one (null restores it). */
VAU_API void vau_set_clock(vau_clock_fn clock, void* context);
VAU_API uint64_t vau_now_ns(void);

/* ---- Component interface -------------------------------------------------------------------- */

typedef struct vau_unit_s* vau_unit; /* the host's handle of one open instance */
typedef void (*vau_method)(void);    /* a selector's function, cast to its own type */

/* The first fields of every instance a factory makes. */
typedef struct vau_plugin_interface {
  vau_status (*open)(void* self, vau_unit unit);
  vau_status (*close)(void* self);
  vau_method (*lookup)(int16_t selector);
  void* reserved;
} vau_plugin_interface;

typedef struct vau_component_description {
  uint32_t type;
  uint32_t subtype;
  uint32_t manufacturer;
  uint32_t flags;
  uint32_t flags_mask;
} vau_component_description;

typedef vau_plugin_interface* (*vau_factory_fn)(const vau_component_description* description);

enum {
  VAU_SEL_INITIALIZE = 1,
  VAU_SEL_UNINITIALIZE = 2,
  VAU_SEL_GET_PROPERTY_INFO = 3,
  VAU_SEL_GET_PROPERTY = 4,
  VAU_SEL_SET_PROPERTY = 5,
  VAU_SEL_GET_PARAMETER = 6,
  VAU_SEL_SET_PARAMETER = 7,
  VAU_SEL_RESET = 9,
  VAU_SEL_ADD_PROPERTY_LISTENER = 10,
  VAU_SEL_RENDER = 14,
  VAU_SEL_ADD_RENDER_NOTIFY = 15,
  VAU_SEL_REMOVE_RENDER_NOTIFY = 16,
  VAU_SEL_SCHEDULE_PARAMETERS = 17,
  VAU_SEL_REMOVE_PROPERTY_LISTENER_WITH_DATA = 18,
  VAU_SEL_MIDI_EVENT = 257,
  VAU_SEL_SYSEX = 258
};

enum { VAU_SCOPE_GLOBAL = 0, VAU_SCOPE_INPUT = 1, VAU_SCOPE_OUTPUT = 2 };

enum {
  VAU_PROP_CLASS_INFO = 0,
  VAU_PROP_MAKE_CONNECTION = 1,
  VAU_PROP_SAMPLE_RATE = 2,
  VAU_PROP_PARAMETER_LIST = 3,
  VAU_PROP_PARAMETER_INFO = 4,
  VAU_PROP_STREAM_FORMAT = 8,
  VAU_PROP_ELEMENT_COUNT = 11,
  VAU_PROP_LATENCY = 12,
  VAU_PROP_SUPPORTED_NUM_CHANNELS = 13,
  VAU_PROP_MAXIMUM_FRAMES_PER_SLICE = 14,
  VAU_PROP_PARAMETER_VALUE_STRINGS = 16,
  VAU_PROP_TAIL_TIME = 20,
  VAU_PROP_BYPASS_EFFECT = 21,
  VAU_PROP_LAST_RENDER_ERROR = 22,
  VAU_PROP_SET_RENDER_CALLBACK = 23,
  VAU_PROP_FACTORY_PRESETS = 24,
  VAU_PROP_HOST_CALLBACKS = 27,
  VAU_PROP_IN_PLACE_PROCESSING = 29,
  VAU_PROP_COCOA_UI = 31,
  VAU_PROP_PARAMETER_STRING_FROM_VALUE = 33,
  VAU_PROP_PARAMETER_CLUMP_NAME = 35,
  VAU_PROP_PRESENT_PRESET = 36,
  VAU_PROP_OFFLINE_RENDER = 37,
  VAU_PROP_PARAMETER_VALUE_FROM_STRING = 38,
  VAU_PROP_ALL_PARAMETER_MIDI_MAPPINGS = 41,
  VAU_PROP_MIDI_OUTPUT_CALLBACK_INFO = 47,
  VAU_PROP_MIDI_OUTPUT_CALLBACK = 48,
  VAU_PROP_SHOULD_ALLOCATE_BUFFER = 51
};

/* Stream format: "lpcm", float | packed | non-interleaved. */
#define VAU_FORMAT_LINEAR_PCM 0x6C70636Du
enum {
  VAU_FORMAT_FLAG_FLOAT = 0x1,
  VAU_FORMAT_FLAG_PACKED = 0x8,
  VAU_FORMAT_FLAG_NON_INTERLEAVED = 0x20,
  VAU_FORMAT_FLAGS_CANONICAL = 0x29
};

/* Render action flags. */
enum {
  VAU_RENDER_PRE = 0x4,
  VAU_RENDER_POST = 0x8,
  VAU_RENDER_OUTPUT_IS_SILENCE = 0x10
};

/* Parameter info flags and units. */
#define VAU_PARAM_FLAG_VALUES_HAVE_STRINGS 0x00000010u
#define VAU_PARAM_FLAG_HAS_CLUMP 0x00100000u
#define VAU_PARAM_FLAG_HAS_NAME_STRING 0x00200000u
#define VAU_PARAM_FLAG_CAN_RAMP 0x02000000u
#define VAU_PARAM_FLAG_NAME_RELEASE 0x08000000u
#define VAU_PARAM_FLAG_READABLE 0x40000000u
#define VAU_PARAM_FLAG_WRITABLE 0x80000000u
enum { VAU_UNIT_GENERIC = 0, VAU_UNIT_INDEXED = 1, VAU_UNIT_BOOLEAN = 2 };

enum { VAU_PARAM_EVENT_IMMEDIATE = 1, VAU_PARAM_EVENT_RAMPED = 2 };
enum { VAU_TIME_SAMPLE_VALID = 0x1 };
enum { VAU_MIDI_MAPPING_ANY_CHANNEL = 0x1 };

typedef struct vau_stream_format {
  double sample_rate;
  uint32_t format_id;
  uint32_t format_flags;
  uint32_t bytes_per_packet;
  uint32_t frames_per_packet;
  uint32_t bytes_per_frame;
  uint32_t channels_per_frame;
  uint32_t bits_per_channel;
  uint32_t reserved;
} vau_stream_format;
VAU_STATIC_ASSERT(sizeof(vau_stream_format) == 40, "stream format record");

typedef struct vau_time_stamp {
  double sample_time;
  uint64_t host_time;
  double rate_scalar;
  uint64_t word_clock_time;
  uint8_t smpte[24];
  uint32_t flags;
  uint32_t reserved;
} vau_time_stamp;
VAU_STATIC_ASSERT(sizeof(vau_time_stamp) == 64, "time stamp record");

typedef struct vau_buffer {
  uint32_t channels;
  uint32_t byte_size;
  void* data;
} vau_buffer;

typedef struct vau_buffer_list {
  uint32_t count;
  vau_buffer buffers[1]; /* `count` of them */
} vau_buffer_list;

typedef struct vau_parameter_event {
  uint32_t scope;
  uint32_t element;
  uint32_t parameter;
  uint32_t type; /* VAU_PARAM_EVENT_* */
  union {
    struct {
      int32_t start_offset;
      uint32_t duration;
      float start_value;
      float end_value;
    } ramp;
    struct {
      uint32_t offset;
      float value;
    } immediate;
  } values;
} vau_parameter_event;
VAU_STATIC_ASSERT(sizeof(vau_parameter_event) == 32, "parameter event record");

typedef struct vau_parameter_info {
  char name[52];
  vcf_ref unit_name;
  uint32_t clump_id;
  vcf_ref name_string;
  uint32_t unit;
  float min_value;
  float max_value;
  float default_value;
  uint32_t flags;
} vau_parameter_info;
VAU_STATIC_ASSERT(sizeof(vau_parameter_info) == 104, "parameter info record");

typedef vau_status (*vau_render_fn)(void* user, uint32_t* action_flags,
                                    const vau_time_stamp* time_stamp, uint32_t bus,
                                    uint32_t frames, vau_buffer_list* buffers);
typedef void (*vau_property_listener_fn)(void* user, vau_unit unit, uint32_t property,
                                         uint32_t scope, uint32_t element);

typedef struct vau_render_callback {
  vau_render_fn proc;
  void* user;
} vau_render_callback;
VAU_STATIC_ASSERT(sizeof(vau_render_callback) == 16, "render callback record");

typedef struct vau_connection {
  vau_unit source;
  uint32_t source_output;
  uint32_t dest_input;
} vau_connection;
VAU_STATIC_ASSERT(sizeof(vau_connection) == 16, "connection record");

typedef vau_status (*vau_beat_tempo_fn)(void* user, double* beat, double* tempo);
typedef vau_status (*vau_musical_time_fn)(void* user, uint32_t* samples_to_next_beat,
                                          float* numerator, uint32_t* denominator,
                                          double* downbeat);
typedef vau_status (*vau_transport_state_fn)(void* user, bool* playing, bool* changed,
                                             double* sample_position, bool* cycling,
                                             double* cycle_start, double* cycle_end);
typedef vau_status (*vau_transport_state2_fn)(void* user, bool* playing, bool* recording,
                                              bool* changed, double* sample_position,
                                              bool* cycling, double* cycle_start,
                                              double* cycle_end);

typedef struct vau_host_callbacks {
  void* user;
  vau_beat_tempo_fn beat_and_tempo;
  vau_musical_time_fn musical_time;
  vau_transport_state_fn transport_state;
  vau_transport_state2_fn transport_state2;
} vau_host_callbacks;
VAU_STATIC_ASSERT(sizeof(vau_host_callbacks) == 40, "host callbacks record");

typedef struct vau_preset {
  int32_t number;
  vcf_ref name;
} vau_preset;
VAU_STATIC_ASSERT(sizeof(vau_preset) == 16, "preset record");

typedef struct vau_channel_info {
  int16_t inputs;
  int16_t outputs;
} vau_channel_info;
VAU_STATIC_ASSERT(sizeof(vau_channel_info) == 4, "channel info record");

typedef struct vau_view_info {
  vcf_ref bundle_location; /* a folder location */
  vcf_ref class_name;      /* a string */
} vau_view_info;
VAU_STATIC_ASSERT(sizeof(vau_view_info) == 16, "view info record");

typedef struct vau_string_from_value {
  uint32_t parameter;
  const float* value; /* null: the current value */
  vcf_ref out_string;
} vau_string_from_value;
VAU_STATIC_ASSERT(sizeof(vau_string_from_value) == 24, "string from value record");

typedef struct vau_value_from_string {
  uint32_t parameter;
  vcf_ref string;
  float out_value;
} vau_value_from_string;
VAU_STATIC_ASSERT(sizeof(vau_value_from_string) == 24, "value from string record");

typedef struct vau_clump_name {
  uint32_t clump_id;
  int32_t desired_length;
  vcf_ref out_name;
} vau_clump_name;
VAU_STATIC_ASSERT(sizeof(vau_clump_name) == 16, "clump name record");

typedef struct vau_midi_mapping {
  uint32_t scope;
  uint32_t element;
  uint32_t parameter;
  uint32_t flags;
  float sub_range_min;
  float sub_range_max;
  uint8_t status;
  uint8_t data1;
  uint8_t reserved1;
  uint8_t reserved2;
  uint32_t reserved3;
} vau_midi_mapping;
VAU_STATIC_ASSERT(sizeof(vau_midi_mapping) == 32, "MIDI mapping record");

/* ---- MIDI packet lists ---------------------------------------------------------------------
 * Packets follow one another, each 8-byte aligned: time, length, then `length` bytes. */

typedef struct vau_midi_packet {
  uint64_t time;
  uint32_t length;
  uint8_t data[4]; /* `length` bytes, running past the record */
} vau_midi_packet;

typedef struct vau_midi_packet_list {
  uint32_t count;
  uint32_t reserved;
  vau_midi_packet packets[1];
} vau_midi_packet_list;

typedef struct vau_midi_output_callback {
  vau_status (*proc)(void* user, const vau_time_stamp* time_stamp, uint32_t output,
                     const vau_midi_packet_list* packets);
  void* user;
} vau_midi_output_callback;
VAU_STATIC_ASSERT(sizeof(vau_midi_output_callback) == 16, "MIDI output callback record");

/* Empties the list; returns where the first packet goes. */
VAU_API vau_midi_packet* vau_midi_packet_list_init(vau_midi_packet_list* list);
/* Writes a packet at `current` (the last answer of init or add) within the list's `list_size`
 * bytes; returns where the next one goes, or null when it does not fit (nothing written). */
VAU_API vau_midi_packet* vau_midi_packet_list_add(vau_midi_packet_list* list, size_t list_size,
                                                  vau_midi_packet* current, uint64_t time,
                                                  uint32_t length, const uint8_t* data);
/* The packet after `packet`. */
VAU_API const vau_midi_packet* vau_midi_packet_next(const vau_midi_packet* packet);

/* ---- Selector function types ---------------------------------------------------------------- */

typedef vau_status (*vau_initialize_fn)(void* self);
typedef vau_status (*vau_uninitialize_fn)(void* self);
typedef vau_status (*vau_get_property_info_fn)(void* self, uint32_t property, uint32_t scope,
                                               uint32_t element, uint32_t* size, bool* writable);
typedef vau_status (*vau_get_property_fn)(void* self, uint32_t property, uint32_t scope,
                                          uint32_t element, void* data, uint32_t* size);
typedef vau_status (*vau_set_property_fn)(void* self, uint32_t property, uint32_t scope,
                                          uint32_t element, const void* data, uint32_t size);
typedef vau_status (*vau_get_parameter_fn)(void* self, uint32_t parameter, uint32_t scope,
                                           uint32_t element, float* value);
typedef vau_status (*vau_set_parameter_fn)(void* self, uint32_t parameter, uint32_t scope,
                                           uint32_t element, float value, uint32_t offset);
typedef vau_status (*vau_reset_fn)(void* self, uint32_t scope, uint32_t element);
typedef vau_status (*vau_add_property_listener_fn)(void* self, uint32_t property,
                                                   vau_property_listener_fn proc, void* user);
typedef vau_status (*vau_render_selector_fn)(void* self, uint32_t* action_flags,
                                             const vau_time_stamp* time_stamp, uint32_t bus,
                                             uint32_t frames, vau_buffer_list* buffers);
typedef vau_status (*vau_add_render_notify_fn)(void* self, vau_render_fn proc, void* user);
typedef vau_status (*vau_remove_render_notify_fn)(void* self, vau_render_fn proc, void* user);
typedef vau_status (*vau_schedule_parameters_fn)(void* self, const vau_parameter_event* events,
                                                 uint32_t count);
typedef vau_status (*vau_remove_property_listener_fn)(void* self, uint32_t property,
                                                      vau_property_listener_fn proc, void* user);
typedef vau_status (*vau_midi_event_fn)(void* self, uint32_t status, uint32_t data1,
                                        uint32_t data2, uint32_t offset);
typedef vau_status (*vau_sysex_fn)(void* self, const uint8_t* data, uint32_t length);

/* ---- Host side -------------------------------------------------------------------------------
 * A host opens an instance from a component's factory and calls its selectors through Lookup;
 * a selector without a function answers VAU_ERR_UNIMPLEMENTED. */

/* Makes an instance with the factory and opens it; on success *unit is its handle. A failed Open
 * closes the instance again and answers Open's status. */
VAU_API vau_status vau_unit_new(vau_factory_fn factory,
                                const vau_component_description* description, vau_unit* unit);
/* Closes the instance once and frees the host's handle (the instance frees itself in Close). */
VAU_API void vau_unit_dispose(vau_unit unit);
VAU_API vau_plugin_interface* vau_unit_instance(vau_unit unit);
VAU_API const vau_component_description* vau_unit_description(vau_unit unit);
VAU_API vau_method vau_unit_lookup(vau_unit unit, int16_t selector);

VAU_API vau_status vau_unit_initialize(vau_unit unit);
VAU_API vau_status vau_unit_uninitialize(vau_unit unit);
VAU_API vau_status vau_unit_get_property_info(vau_unit unit, uint32_t property, uint32_t scope,
                                              uint32_t element, uint32_t* size, bool* writable);
VAU_API vau_status vau_unit_get_property(vau_unit unit, uint32_t property, uint32_t scope,
                                         uint32_t element, void* data, uint32_t* size);
VAU_API vau_status vau_unit_set_property(vau_unit unit, uint32_t property, uint32_t scope,
                                         uint32_t element, const void* data, uint32_t size);
VAU_API vau_status vau_unit_get_parameter(vau_unit unit, uint32_t parameter, uint32_t scope,
                                          uint32_t element, float* value);
VAU_API vau_status vau_unit_set_parameter(vau_unit unit, uint32_t parameter, uint32_t scope,
                                          uint32_t element, float value, uint32_t offset);
VAU_API vau_status vau_unit_reset(vau_unit unit, uint32_t scope, uint32_t element);
VAU_API vau_status vau_unit_add_property_listener(vau_unit unit, uint32_t property,
                                                  vau_property_listener_fn proc, void* user);
VAU_API vau_status vau_unit_remove_property_listener(vau_unit unit, uint32_t property,
                                                     vau_property_listener_fn proc, void* user);
VAU_API vau_status vau_unit_render(vau_unit unit, uint32_t* action_flags,
                                   const vau_time_stamp* time_stamp, uint32_t bus,
                                   uint32_t frames, vau_buffer_list* buffers);
VAU_API vau_status vau_unit_add_render_notify(vau_unit unit, vau_render_fn proc, void* user);
VAU_API vau_status vau_unit_remove_render_notify(vau_unit unit, vau_render_fn proc, void* user);
VAU_API vau_status vau_unit_schedule_parameters(vau_unit unit, const vau_parameter_event* events,
                                                uint32_t count);
VAU_API vau_status vau_unit_midi_event(vau_unit unit, uint32_t status, uint32_t data1,
                                       uint32_t data2, uint32_t offset);
VAU_API vau_status vau_unit_sysex(vau_unit unit, const uint8_t* data, uint32_t length);

/* ---- Event listeners ------------------------------------------------------------------------ */

enum {
  VAU_EVENT_PARAMETER_VALUE = 0,
  VAU_EVENT_BEGIN_GESTURE = 1,
  VAU_EVENT_END_GESTURE = 2,
  VAU_EVENT_PROPERTY_CHANGE = 3
};

typedef struct vau_event {
  uint32_t type;
  vau_unit unit;
  uint32_t id; /* parameter or property */
  uint32_t scope;
  uint32_t element;
} vau_event;

typedef void (*vau_listener_fn)(void* user, const vau_event* event);

/* Adding a (function, user) pair twice keeps one. Any thread. */
VAU_API void vau_listener_add(vau_listener_fn listener, void* user);
VAU_API void vau_listener_remove(vau_listener_fn listener, void* user);
/* Calls every listener at once, on the calling thread. */
VAU_API void vau_event_notify(const vau_event* event);

/* ---- Views ------------------------------------------------------------------------------------ */

typedef struct vau_view vau_view;
typedef struct vau_window vau_window;
typedef struct vau_weak vau_weak;

typedef struct vau_rect {
  double x;
  double y;
  double width;
  double height;
} vau_rect;

/* A view class's own behaviour; a null entry keeps the base behaviour. An override calls the
 * base function itself when it wants it. */
typedef struct vau_view_vtable {
  void (*set_frame_size)(vau_view* view, double width, double height);
  void (*did_move_to_window)(vau_view* view);
  void (*dealloc)(vau_view* view); /* before the view's memory goes */
} vau_view_vtable;

/* A view with `props_size` zeroed bytes of its class's own properties; one count. */
VAU_API vau_view* vau_view_new(const vau_view_vtable* vtable, vau_rect frame, size_t props_size);
VAU_API vau_view* vau_view_retain(vau_view* view);
VAU_API void vau_view_release(vau_view* view);
VAU_API long vau_view_retain_count(const vau_view* view);
VAU_API void* vau_view_props(vau_view* view);
VAU_API vau_rect vau_view_frame(const vau_view* view);
VAU_API vau_window* vau_view_window(const vau_view* view);
VAU_API void vau_view_set_frame_size(vau_view* view, double width, double height);
VAU_API void vau_view_base_set_frame_size(vau_view* view, double width, double height);
/* Moves the view into a window (null: out of its window) and tells it. */
VAU_API void vau_view_move_to_window(vau_view* view, vau_window* window);

/* Host-made window stand-ins. Freeing a window disposes its backing. */
VAU_API vau_window* vau_window_new(void);
VAU_API void vau_window_free(vau_window* window);

/* What draws a window's contents when there is no display: a plug-in that shows its views in a
 * window attaches one, and the host takes the window's picture through it. */
typedef struct vau_window_backing {
  void* context;
  /* The picture as RGBA rows, top row first, in a block of vau_alloc that the caller frees;
   * false when nothing was drawn yet. */
  bool (*read_pixels)(void* context, uint32_t* width, uint32_t* height, uint8_t** rgba);
  /* Runs once: when the window is freed or another backing replaces this one (may be null). */
  void (*dispose)(void* context);
} vau_window_backing;

/* Attaches a backing (null: none), disposing the one it replaces. */
VAU_API void vau_window_set_backing(vau_window* window, const vau_window_backing* backing);
/* The attached backing, or null; borrowed until the window changes it. */
VAU_API const vau_window_backing* vau_window_get_backing(const vau_window* window);
/* The window's picture through its backing; false without one or before anything was drawn. */
VAU_API bool vau_window_read_pixels(vau_window* window, uint32_t* width, uint32_t* height,
                                    uint8_t** rgba);

/* Weak handles: a strong count while the view lives, null after. */
VAU_API vau_weak* vau_weak_new(vau_view* view);
VAU_API vau_view* vau_weak_load(vau_weak* weak); /* +1, or null */
VAU_API void vau_weak_free(vau_weak* weak);

/* View classes by name; the first registration of a name wins. */
typedef struct vau_view_class {
  uint32_t interface_version;
  vau_view* (*view_for_unit)(vau_unit unit, double width, double height); /* +1, or null */
} vau_view_class;

/* False when the name was taken (the earlier class stays). */
VAU_API bool vau_class_register(const char* name, const vau_view_class* view_class);
VAU_API const vau_view_class* vau_class_lookup(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* VARNE_AU_PLATFORM_VAU_PLATFORM_H */
