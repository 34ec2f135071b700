/*
 * Writes kit values to the host unconditionally, without begin() or end(), walking ParamKey::all()
 * once for each pad and once more for the kit macros.
 */
#include "instrument/ui/host/host_push.h"

#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"

namespace dobrix {

void push_host_sound(HostSurface& host, const Patch& patch, std::size_t slot) {
  for (ParamKey key : ParamKey::all()) {
    // The kind is tested first, so a kit macro is skipped whatever its sound() gives.
    if (key.kind() == ParamKind::GlobalMacro || key.sound() != slot) continue;
    host.set_plain(key, read_plain(patch, key));
  }
}

void push_host_sounds(HostSurface& host, const Patch& patch) {
  for (std::size_t slot = 0; slot < kSounds; ++slot) push_host_sound(host, patch, slot);
  for (ParamKey key : ParamKey::all()) {
    if (key.kind() == ParamKind::GlobalMacro) host.set_plain(key, read_plain(patch, key));
  }
}

}  // namespace dobrix
