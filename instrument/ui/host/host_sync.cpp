/*
 * Keeps the working kit and an automating host in step, using the list returned by the pull as the
 * baseline that the push compares against, index by index.
 */
#include "instrument/ui/host/host_sync.h"

#include <algorithm>
#include <cmath>

#include "instrument/ui/param/move_tolerance.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"

namespace dobrix {

std::vector<double> pull_from_host(HostSurface& host, Patch& kit) {
  std::vector<double> pulled;
  if (!host.automates()) return pulled;
  pulled.reserve(kParamCount);
  for (ParamKey key : ParamKey::all()) {
    double value = host.plain(key);
    write_plain(kit, key, value);
    pulled.push_back(value);
  }
  // The list keeps the values from before clamping, so one that clamping shifts beyond the
  // tolerance goes back to the host corrected.
  kit.clamp();
  return pulled;
}

void push_to_host(HostSurface& host, const Patch& kit, const std::vector<double>& pulled) {
  if (!host.automates()) return;
  auto keys = ParamKey::all();
  // An empty list sends nothing.
  std::size_t n = std::min(keys.size(), pulled.size());
  for (std::size_t i = 0; i < n; ++i) {
    double value = read_plain(kit, keys[i]);
    if (std::abs(value - pulled[i]) > move_tolerance(keys[i].kind())) host.set_plain(keys[i], value);
  }
}

}  // namespace dobrix
