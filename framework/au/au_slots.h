/*
 * Declares the functions behind the host's callback table, numbered by slot. A context made
 * through cb_create_with is passed back as ctx until cb_destroy ends it; cb_state_free is the
 * exception and takes just the saved bytes. Lists are read in pairs, a count slot and then an
 * indexed one. The table builder takes slot 1 as an argument because cb_create_with needs a
 * runtime binding, which the library's own creator has to supply.
 */
#pragma once

#include <cstdint>

#include "framework/au/au_abi.h"
#include "framework/au/au_instance.h"

namespace varne::au {

// The bodies of the callback table's slots. Every slot takes the context that slot 1 made; none
// lets a fault reach the host.

// Slot 1 for one runtime binding: the new context, or null when the runtime could not be made.
void* cb_create_with(const AuRuntimeBinding& binding) noexcept;

void cb_destroy(void* ctx) noexcept;                                              // 2
// May be called again when the rate or block size changes; buffers and runtime are then prepared
// anew.
void cb_reset(void* ctx, std::uint32_t max_frames, double sample_rate) noexcept;  // 3
void cb_process(void* ctx, const float* const* inputs, float* const* outputs,
                std::uint32_t input_count, std::uint32_t output_count, std::uint32_t frames,
                const AuMidiEvent* midi, std::uint32_t midi_count, const AuUmpEntry* ump,
                std::uint32_t ump_count, const AuParamEvent* params, std::uint32_t param_count,
                const AuTransport* transport) noexcept;                       // 4
std::uint32_t cb_param_count(void* ctx) noexcept;                             // 5
double cb_param_get_value(void* ctx, std::uint32_t id) noexcept;              // 6
void cb_param_set_value(void* ctx, std::uint32_t id, double value) noexcept;  // 7
std::uint32_t cb_param_format_value(void* ctx, std::uint32_t id, double value, char* buffer,
                                    std::uint32_t capacity) noexcept;                      // 8
// The caller owns the returned bytes and gives them back through slot 11. Null and 0 mean nothing
// was saved.
void cb_state_save(void* ctx, std::uint8_t** out_bytes, std::uint32_t* out_len) noexcept;  // 9
void cb_state_load(void* ctx, const std::uint8_t* bytes, std::uint32_t len) noexcept;      // 10
void cb_state_free(std::uint8_t* bytes) noexcept;                                          // 11
std::uint32_t cb_output_event_count(void* ctx) noexcept;                                   // 12
void cb_output_event_at(void* ctx, std::uint32_t index, AuMidiEvent* out) noexcept;        // 13
std::uint32_t cb_output_sysex_count(void* ctx) noexcept;                                   // 14
void cb_output_sysex_at(void* ctx, std::uint32_t index, std::uint32_t* out_offset,
                        const std::uint8_t** out_bytes, std::uint32_t* out_len) noexcept;  // 15
// On the main thread the first successful ask builds the editor. Elsewhere it answers from a
// cache, with 1 while the answer is still unknown.
std::int32_t cb_gui_has_editor(void* ctx) noexcept;                                        // 16
// Both pointers must be valid. They stay unwritten when there is no editor, or when the hold is
// taken and no size is pending.
void cb_gui_get_size(void* ctx, std::uint32_t* width, std::uint32_t* height) noexcept;     // 17
// Does not build the editor: it opens the one slot 16 or 17 built earlier, and does nothing if
// there is none.
void cb_gui_open(void* ctx, void* parent) noexcept;                                        // 18
// The close may happen after this returns, when another thread holds the editor.
void cb_gui_close(void* ctx) noexcept;                                                     // 19
std::int32_t cb_gui_can_resize(void* ctx) noexcept;                                        // 20
// Ignores a zero side or an editor that cannot resize. The size is fitted to the editor first, so
// the result can differ from the request.
void cb_gui_set_size(void* ctx, std::uint32_t width, std::uint32_t height) noexcept;       // 21
std::uint32_t cb_factory_preset_count(void* ctx) noexcept;                                 // 22
const char* cb_factory_preset_name(void* ctx, std::uint32_t index) noexcept;               // 23
std::int32_t cb_factory_preset_load(void* ctx, std::uint32_t index) noexcept;              // 24
void cb_au_push_sysex_input(void* ctx, std::uint32_t offset, const std::uint8_t* bytes,
                            std::uint32_t len) noexcept;                        // 25
std::uint32_t cb_output_ump_count(void* ctx, std::uint32_t protocol) noexcept;  // 26
void cb_output_ump_at(void* ctx, std::uint32_t protocol, std::uint32_t index,
                      AuUmpOutput* out) noexcept;                             // 27
std::uint32_t cb_legacy_state_key_count(void* ctx) noexcept;                  // 28
const char* cb_legacy_state_key_at(void* ctx, std::uint32_t index) noexcept;  // 29
std::int32_t cb_state_load_foreign(void* ctx, const char* key, const std::uint8_t* bytes,
                                   std::uint32_t len) noexcept;   // 30
std::uint32_t cb_latency_samples(void* ctx) noexcept;             // 31
std::uint32_t cb_tail_samples(void* ctx) noexcept;                // 32
void cb_set_render_mode(void* ctx, std::uint32_t mode) noexcept;  // 33
std::int32_t cb_param_parse_value(void* ctx, std::uint32_t id, const char* text,
                                  double* out_value) noexcept;  // 34
void cb_gui_idle(void* ctx) noexcept;                           // 35
// Slots 36 and 37 answer 1, not 0, for a null context, a taken hold or a missing editor.
std::int32_t cb_gui_has_aspect_lock(void* ctx) noexcept;        // 36
std::int32_t cb_gui_wants_idle(void* ctx) noexcept;             // 37

// The table with the magic word and every slot above; slot 1 is the library's own creator.
AuCallbacks au_callback_table(AuCreateFn create);

}  // namespace varne::au
