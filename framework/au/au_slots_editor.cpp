#include "framework/au/au_slots.h"

namespace varne::au {

// The editor's slots. Until the editor view is built, the instance has no editor.

std::int32_t cb_gui_has_editor(void* /*ctx*/) noexcept { return 0; }

void cb_gui_get_size(void* /*ctx*/, std::uint32_t* /*width*/, std::uint32_t* /*height*/) noexcept {}

void cb_gui_open(void* /*ctx*/, void* /*parent*/) noexcept {}

void cb_gui_close(void* /*ctx*/) noexcept {}

std::int32_t cb_gui_can_resize(void* /*ctx*/) noexcept { return 0; }

void cb_gui_set_size(void* /*ctx*/, std::uint32_t /*width*/, std::uint32_t /*height*/) noexcept {}

void cb_gui_idle(void* /*ctx*/) noexcept {}

std::int32_t cb_gui_has_aspect_lock(void* /*ctx*/) noexcept { return 1; }

std::int32_t cb_gui_wants_idle(void* /*ctx*/) noexcept { return 1; }

}  // namespace varne::au
