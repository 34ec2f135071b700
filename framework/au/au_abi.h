/*
 * Declares a C interface in three layers: plain records, function pointer types over those
 * records, and a table that gathers the functions into numbered slots. The shim receives the
 * descriptor, table and parameter array through one registration call, obtains a context from slot
 * 1 and passes it to later calls, so the framework's C++ types never cross the boundary. Input
 * events go in as arrays with the process call, while output events are read back by count and
 * index. Static assertions at the end pin the layouts, which turns an accidental change into a
 * compile error.
 */
#ifndef VARNE_AU_ABI_H
#define VARNE_AU_ABI_H

/* The seam between the Audio Unit component shim and the framework side that owns the plug-in
 * runtime: the three records built once at load time (component descriptor, parameter
 * descriptors, callback table) and the records that cross the callbacks. Plain C: components
 * and extensions outside this tree read the exported globals through these layouts, byte for
 * byte (little-endian, 8-byte pointers). Four-character codes hold their first character in the
 * lowest byte. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* "VAu" in the upper three bytes, the table version in the low byte. */
#define VARNE_AU_CALLBACKS_MAGIC 0x56417508u
/* Separates the tag from the version: 0x56417508 & 0xFFFFFF00 gives 0x56417500, and the remaining
   low byte is 8. Comparing only the masked value accepts a table of another version. */
#define VARNE_AU_CALLBACKS_TAG_MASK 0xFFFFFF00u
#define VARNE_AU_CALLBACKS_SLOTS 37
/* All bits set rather than 0, so that 0 remains usable as a parameter id; a parameter with this
   very id could not be named as the bypass. */
#define VARNE_AU_NO_PARAM 0xFFFFFFFFu
/* Lies outside the sixteen MIDI channels, so it cannot collide with a real one. */
#define VARNE_AU_ANY_CHANNEL 0xFFFFu

/* Field order is part of the contract, as readers use fixed byte offsets. Strings and layout
   tables are held by pointer, so whoever builds the record must keep their storage alive as long
   as it is read. */
typedef struct AuComponentDescriptor {
  uint32_t type;
  uint32_t subtype;
  uint32_t manufacturer;
  /* Takes up bytes 12 to 15 explicitly, so that the pointer after it starts at 16, a multiple of
     8, without hidden padding. */
  uint32_t pad0;
  const char* name;
  const char* vendor;
  uint32_t version;
  uint32_t main_input_channels;   /* first input bus of the default layout; 0 without one */
  uint32_t output_channels;       /* all output channels of the default layout */
  uint32_t bypass_param_id;       /* VARNE_AU_NO_PARAM when none */
  uint32_t midi_output;           /* non-zero: the shim offers MIDI output */
  uint32_t midi_input;            /* non-zero: the shim offers MIDI and system-exclusive input */
  uint32_t reserved_one;          /* written as 1 */
  uint32_t reserved_zero;         /* written as 0 */
  uint64_t reserved_wide;         /* written as 0 */
  const uint16_t* layout_inputs;  /* null with fewer than two negotiable layouts */
  const uint16_t* layout_outputs; /* likewise */
  uint32_t layout_count;          /* entries in both tables */
  uint32_t sidechain_channels;    /* channels of the default layout's auxiliary inputs */
} AuComponentDescriptor;

/* Passed to the registration entry as an array with num_params entries, so the stride matters as
   much as the offsets: entry 2 starts at byte 144. */
typedef struct AuParamDescriptor {
  uint32_t id;
  uint32_t pad0;
  const char* name;
  double min;
  double max;
  double default_value;
  uint32_t step_count; /* 0: continuous */
  uint32_t pad1;
  const char* unit;      /* "" when none */
  const char* group;     /* "" when none */
  /* Holds just the message kind, with the channel nibble left at 0, since the channel has its own
     field: 0xB0 is a control change, 0xE0 pitch bend, 0xD0 channel pressure and 0xC0 program
     change. */
  uint8_t midi_status;   /* 0xB0, 0xE0, 0xD0, 0xC0, or 0 for none */
  uint8_t midi_data1;    /* controller number of a controller mapping */
  uint16_t midi_channel; /* VARNE_AU_ANY_CHANNEL: any */
} AuParamDescriptor;

/* One MIDI 1.0 message at a sample offset (input of slot 4, output of slot 13). */
typedef struct AuMidiEvent {
  uint32_t offset;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  uint8_t zero;
} AuMidiEvent;

/* One parameter change at a sample offset. The value is a float although slots 6 and 7 use double,
   which keeps the record at 12 bytes with 4-byte alignment; a value that a float cannot represent
   exactly is rounded here. */
typedef struct AuParamEvent {
  uint32_t offset;
  uint32_t id;
  float value;
} AuParamEvent;

/* One Universal MIDI Packet at a sample offset; words past the packet's size are unused. */
typedef struct AuUmpEntry {
  uint32_t offset;
  /* No length is stored: a packet's size follows from the message type in the top four bits of
     words[0]. Type 4, for instance, takes two words, so words[2] and words[3] carry nothing. */
  uint32_t words[4];
} AuUmpEntry;

/* Output counterpart of AuUmpEntry, but with an explicit word count, so that the reader need not
   derive the size from the message type. The two records differ in size and are not
   interchangeable. */
typedef struct AuUmpOutput {
  uint32_t offset;
  uint8_t zero0;
  uint8_t word_count;
  uint16_t zero1;
  uint32_t words[4];
} AuUmpOutput;

/* Host timing for one block. Positions are doubles, and a double holds whole sample numbers
   exactly up to 2^53. The render code accepts a null pointer instead of this record and then uses
   a default TransportInfo. */
typedef struct AuTransport {
  uint32_t valid;
  uint32_t playing;
  uint32_t recording;
  uint32_t cycling;
  int32_t time_sig_numerator;
  uint32_t time_sig_denominator;
  double tempo;
  double sample_position;
  double beat_position;
  double bar_start_beat;
  double cycle_start_beat;
  double cycle_end_beat;
} AuTransport;

/* Every slot but the first takes the context that slot 1 returned; i32 results are booleans. */
typedef void* (*AuCreateFn)(void);
typedef void (*AuDestroyFn)(void* ctx);
/* Has to precede processing: before it the render code puts out silence, and it does the same for
   a block longer than the prepared maximum. With 512 frames prepared, a block of 513 is silent. */
typedef void (*AuResetFn)(void* ctx, uint32_t max_frames, double sample_rate);
/* The three event arrays are separate lists, each with its own count, so offsets are not ordered
   across them; the render code merges and sorts them. */
typedef void (*AuProcessFn)(void* ctx, const float* const* inputs, float* const* outputs,
                            uint32_t input_count, uint32_t output_count, uint32_t frames,
                            const AuMidiEvent* midi, uint32_t midi_count, const AuUmpEntry* ump,
                            uint32_t ump_count, const AuParamEvent* params, uint32_t param_count,
                            const AuTransport* transport);
typedef uint32_t (*AuCountFn)(void* ctx);
typedef double (*AuParamGetFn)(void* ctx, uint32_t id);
typedef void (*AuParamSetFn)(void* ctx, uint32_t id, double value);
typedef uint32_t (*AuParamFormatFn)(void* ctx, uint32_t id, double value, char* buffer,
                                    uint32_t capacity);
/* Returns a buffer through out_bytes and its length through out_len. The caller gives it back
   through slot 11, since its own allocator need not match the framework's. */
typedef void (*AuStateSaveFn)(void* ctx, uint8_t** out_bytes, uint32_t* out_len);
typedef void (*AuStateLoadFn)(void* ctx, const uint8_t* bytes, uint32_t len);
/* Gets the buffer alone, without context or length, so a release does not name an instance. */
typedef void (*AuStateFreeFn)(uint8_t* bytes);
typedef void (*AuOutputEventAtFn)(void* ctx, uint32_t index, AuMidiEvent* out);
typedef void (*AuOutputSysexAtFn)(void* ctx, uint32_t index, uint32_t* out_offset,
                                  const uint8_t** out_bytes, uint32_t* out_len);
typedef int32_t (*AuFlagFn)(void* ctx);
typedef void (*AuGuiGetSizeFn)(void* ctx, uint32_t* width, uint32_t* height);
typedef void (*AuGuiOpenFn)(void* ctx, void* parent);
typedef void (*AuVoidFn)(void* ctx);
typedef void (*AuGuiSetSizeFn)(void* ctx, uint32_t width, uint32_t height);
typedef const char* (*AuNameAtFn)(void* ctx, uint32_t index);
typedef int32_t (*AuPresetLoadFn)(void* ctx, uint32_t index);
typedef void (*AuPushSysexFn)(void* ctx, uint32_t offset, const uint8_t* bytes, uint32_t len);
typedef uint32_t (*AuUmpCountFn)(void* ctx, uint32_t protocol);
typedef void (*AuUmpAtFn)(void* ctx, uint32_t protocol, uint32_t index, AuUmpOutput* out);
typedef int32_t (*AuLoadForeignFn)(void* ctx, const char* key, const uint8_t* bytes, uint32_t len);
/* Carried as a plain integer because C cannot name ProcessMode, the C++ enumeration to which the
   render code casts the stored mode. */
typedef void (*AuSetRenderModeFn)(void* ctx, uint32_t mode);
/* Success and value are returned separately: 0.0 can be a valid result, so out_value alone could
   not signal text that does not parse. */
typedef int32_t (*AuParamParseFn)(void* ctx, uint32_t id, const char* text, double* out_value);

/* Slot n sits at byte 8 * n: slot 4 at 32, slot 37 at 296. Readers depend on this, so a new slot
   can only be appended, with a higher version in the magic; inserting or reordering would make
   existing readers call the wrong function. */
typedef struct AuCallbacks {
  uint32_t magic;
  uint32_t pad0;
  AuCreateFn create;                  /* 1 */
  AuDestroyFn destroy;                /* 2 */
  AuResetFn reset;                    /* 3 */
  AuProcessFn process;                /* 4 */
  AuCountFn param_count;              /* 5 */
  AuParamGetFn param_get_value;       /* 6 */
  AuParamSetFn param_set_value;       /* 7 */
  AuParamFormatFn param_format_value; /* 8 */
  AuStateSaveFn state_save;           /* 9 */
  AuStateLoadFn state_load;           /* 10 */
  AuStateFreeFn state_free;           /* 11 */
  AuCountFn output_event_count;       /* 12 */
  AuOutputEventAtFn output_event_at;  /* 13 */
  AuCountFn output_sysex_count;       /* 14 */
  AuOutputSysexAtFn output_sysex_at;  /* 15 */
  AuFlagFn gui_has_editor;            /* 16 */
  AuGuiGetSizeFn gui_get_size;        /* 17 */
  AuGuiOpenFn gui_open;               /* 18 */
  AuVoidFn gui_close;                 /* 19 */
  AuFlagFn gui_can_resize;            /* 20 */
  AuGuiSetSizeFn gui_set_size;        /* 21 */
  AuCountFn factory_preset_count;     /* 22 */
  AuNameAtFn factory_preset_name;     /* 23 */
  AuPresetLoadFn factory_preset_load; /* 24 */
  AuPushSysexFn push_sysex_input;     /* 25 */
  AuUmpCountFn output_ump_count;      /* 26 */
  AuUmpAtFn output_ump_at;            /* 27 */
  AuCountFn legacy_state_key_count;   /* 28 */
  AuNameAtFn legacy_state_key_at;     /* 29 */
  AuLoadForeignFn state_load_foreign; /* 30 */
  AuCountFn latency_samples;          /* 31 */
  AuCountFn tail_samples;             /* 32 */
  AuSetRenderModeFn set_render_mode;  /* 33 */
  AuParamParseFn param_parse_value;   /* 34 */
  AuVoidFn gui_idle;                  /* 35 */
  AuFlagFn gui_has_aspect_lock;       /* 36 */
  /* A reader has to check the version in the low byte of magic before touching this field, since a
     table without it ends at byte 296 and the read would run past it. */
  AuFlagFn gui_wants_idle;            /* 37: only in tables of version 8 or later */
} AuCallbacks;

/* The shim's registration entry: the first call stores the records for the life of the
 * process; later calls change nothing. */
typedef void (*AuRegisterFn)(const AuComponentDescriptor* descriptor, const AuCallbacks* callbacks,
                             const AuParamDescriptor* params, uint32_t num_params);

#ifdef __cplusplus
/* C++ has static_assert as a keyword while C11 spells it _Static_assert; the macro lets the same
   checks run in both languages. */
#define VARNE_AU_STATIC_ASSERT static_assert
#else
#define VARNE_AU_STATIC_ASSERT _Static_assert
#endif

/* Guards the numbers below: with 4-byte pointers the offsets after the first pointer would shift,
   so such a target is refused at compile time. */
VARNE_AU_STATIC_ASSERT(sizeof(void*) == 8, "the records assume 8-byte pointers");

/* Four 32-bit fields, two pointers, eight 32-bit fields, one 64-bit field, two pointers and two
   32-bit fields: 16 + 16 + 32 + 8 + 16 + 8 = 96, with no hidden padding. */
VARNE_AU_STATIC_ASSERT(sizeof(AuComponentDescriptor) == 96, "descriptor size");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, type) == 0, "type");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, subtype) == 4, "subtype");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, manufacturer) == 8, "manufacturer");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, pad0) == 12, "pad0");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, name) == 16, "name");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, vendor) == 24, "vendor");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, version) == 32, "version");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, main_input_channels) == 36, "inputs");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, output_channels) == 40, "outputs");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, bypass_param_id) == 44, "bypass");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, midi_output) == 48, "midi out");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, midi_input) == 52, "midi in");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, reserved_one) == 56, "reserved one");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, reserved_zero) == 60, "reserved zero");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, reserved_wide) == 64, "reserved wide");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, layout_inputs) == 72, "layout inputs");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, layout_outputs) == 80, "layout outputs");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, layout_count) == 88, "layout count");
VARNE_AU_STATIC_ASSERT(offsetof(AuComponentDescriptor, sidechain_channels) == 92, "sidechain");

/* The named fields end at byte 68; the compiler adds 4 bytes because the doubles and pointers
   require a multiple of 8. Those tail bytes have no name, unlike pad0 and pad1. */
VARNE_AU_STATIC_ASSERT(sizeof(AuParamDescriptor) == 72, "parameter descriptor size");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, id) == 0, "id");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, pad0) == 4, "pad0");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, name) == 8, "name");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, min) == 16, "min");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, max) == 24, "max");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, default_value) == 32, "default");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, step_count) == 40, "step count");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, pad1) == 44, "pad1");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, unit) == 48, "unit");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, group) == 56, "group");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, midi_status) == 64, "midi status");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, midi_data1) == 65, "midi data 1");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamDescriptor, midi_channel) == 66, "midi channel");

VARNE_AU_STATIC_ASSERT(sizeof(AuMidiEvent) == 8, "MIDI event size");
VARNE_AU_STATIC_ASSERT(offsetof(AuMidiEvent, offset) == 0, "offset");
VARNE_AU_STATIC_ASSERT(offsetof(AuMidiEvent, status) == 4, "status");
VARNE_AU_STATIC_ASSERT(offsetof(AuMidiEvent, data1) == 5, "data 1");
VARNE_AU_STATIC_ASSERT(offsetof(AuMidiEvent, data2) == 6, "data 2");
VARNE_AU_STATIC_ASSERT(offsetof(AuMidiEvent, zero) == 7, "zero");

VARNE_AU_STATIC_ASSERT(sizeof(AuParamEvent) == 12, "parameter event size");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamEvent, offset) == 0, "offset");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamEvent, id) == 4, "id");
VARNE_AU_STATIC_ASSERT(offsetof(AuParamEvent, value) == 8, "value");

VARNE_AU_STATIC_ASSERT(sizeof(AuUmpEntry) == 20, "UMP entry size");
VARNE_AU_STATIC_ASSERT(offsetof(AuUmpEntry, offset) == 0, "offset");
VARNE_AU_STATIC_ASSERT(offsetof(AuUmpEntry, words) == 4, "words");

VARNE_AU_STATIC_ASSERT(sizeof(AuUmpOutput) == 24, "UMP output size");
VARNE_AU_STATIC_ASSERT(offsetof(AuUmpOutput, offset) == 0, "offset");
VARNE_AU_STATIC_ASSERT(offsetof(AuUmpOutput, zero0) == 4, "zero0");
VARNE_AU_STATIC_ASSERT(offsetof(AuUmpOutput, word_count) == 5, "word count");
VARNE_AU_STATIC_ASSERT(offsetof(AuUmpOutput, zero1) == 6, "zero1");
VARNE_AU_STATIC_ASSERT(offsetof(AuUmpOutput, words) == 8, "words");

VARNE_AU_STATIC_ASSERT(sizeof(AuTransport) == 72, "transport size");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, valid) == 0, "valid");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, playing) == 4, "playing");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, recording) == 8, "recording");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, cycling) == 12, "cycling");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, time_sig_numerator) == 16, "numerator");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, time_sig_denominator) == 20, "denominator");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, tempo) == 24, "tempo");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, sample_position) == 32, "sample position");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, beat_position) == 40, "beat position");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, bar_start_beat) == 48, "bar start");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, cycle_start_beat) == 56, "cycle start");
VARNE_AU_STATIC_ASSERT(offsetof(AuTransport, cycle_end_beat) == 64, "cycle end");

/* Checking each slot as well as the total matters: swapping two pointers would leave the size at
   304. */
VARNE_AU_STATIC_ASSERT(sizeof(AuCallbacks) == 304, "callback table size");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, magic) == 0, "magic");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, create) == 8, "slot 1");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, destroy) == 16, "slot 2");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, reset) == 24, "slot 3");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, process) == 32, "slot 4");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, param_count) == 40, "slot 5");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, param_get_value) == 48, "slot 6");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, param_set_value) == 56, "slot 7");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, param_format_value) == 64, "slot 8");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, state_save) == 72, "slot 9");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, state_load) == 80, "slot 10");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, state_free) == 88, "slot 11");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, output_event_count) == 96, "slot 12");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, output_event_at) == 104, "slot 13");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, output_sysex_count) == 112, "slot 14");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, output_sysex_at) == 120, "slot 15");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_has_editor) == 128, "slot 16");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_get_size) == 136, "slot 17");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_open) == 144, "slot 18");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_close) == 152, "slot 19");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_can_resize) == 160, "slot 20");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_set_size) == 168, "slot 21");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, factory_preset_count) == 176, "slot 22");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, factory_preset_name) == 184, "slot 23");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, factory_preset_load) == 192, "slot 24");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, push_sysex_input) == 200, "slot 25");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, output_ump_count) == 208, "slot 26");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, output_ump_at) == 216, "slot 27");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, legacy_state_key_count) == 224, "slot 28");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, legacy_state_key_at) == 232, "slot 29");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, state_load_foreign) == 240, "slot 30");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, latency_samples) == 248, "slot 31");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, tail_samples) == 256, "slot 32");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, set_render_mode) == 264, "slot 33");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, param_parse_value) == 272, "slot 34");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_idle) == 280, "slot 35");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_has_aspect_lock) == 288, "slot 36");
VARNE_AU_STATIC_ASSERT(offsetof(AuCallbacks, gui_wants_idle) == 296, "slot 37");

#ifdef __cplusplus
}
#endif

#endif /* VARNE_AU_ABI_H */
