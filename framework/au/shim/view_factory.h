#pragma once

#include <cstdint>

#include "framework/au/au_abi.h"
#include "framework/au/platform/vau_platform.h"

namespace varne::au {

inline constexpr const char* kViewFactoryClassName = "VarneAUCocoaViewProxy_dobrix";
inline constexpr std::uint64_t kIdleIntervalNs = 1'000'000'000 / 60;

// The container view's own properties.
struct ContainerProps {
  void* plugin_ctx;  // the framework context of the instance; forgotten once it is gone
  std::uint64_t ctx_token;
  const AuCallbacks* callbacks;
  vau_timer* idle_timer;  // the 60 Hz idle timer, null when not running
  char editor_opened;     // the editor was opened into this view
};

// Registers the view factory class in the stand-in's class registry (the first registration of
// the name wins). Called from the library's constructor.
void register_view_factory();

// The factory's view for a unit: a container of the editor's size, or null when the unit has no
// context, table or editor, or the editor has no size.
vau_view* view_for_unit(vau_unit unit, double width, double height);

// Whether the container's instance still lives; a dead one is forgotten and its timer stopped.
bool container_ctx_live(vau_view* view);

}  // namespace varne::au
