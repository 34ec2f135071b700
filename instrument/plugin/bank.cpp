/*
 * Builds the plugin's parameter set from a list of keys and answers lookups, changes and save or
 * restore requests by parameter id. Entries stay in key order, and an index maps an id to its
 * position, which find uses for the other methods. Parameter values and the kit are restored
 * separately: restore_values sets parameters and snaps their smoothers, while load_persist
 * replaces the kit in the patch holder and leaves parameter values alone. The kit is saved as
 * JSON, from a cache where possible.
 */
#include "instrument/plugin/bank.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "framework/params/format_param_value.h"
#include "framework/utils/panic.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/param/plain_value.h"

namespace dobrix {
namespace {

// Bounds of a stepped kind: the on/off kinds keep their exact 0..1, the rest round to whole
// numbers.
varne::ParamRange::Integer integer_bounds(double lo, double hi) {
  // The margins let slightly widened on/off bounds through, and truncation brings them back: 0 and
  // 1.05 become 0 and 1. Bounds of -1 and 1 fail the lower test and are rounded instead.
  if (hi <= 1.1 && lo >= -0.1 && hi - lo < 1.5) {
    return {std::int64_t(std::trunc(lo)), std::int64_t(std::trunc(hi))};
  }
  return {std::int64_t(varne::round_half_away(lo)), std::int64_t(varne::round_half_away(hi))};
}

// The stepped test comes first, so a stepped parameter jumps to its new value without passing
// through values between steps.
varne::SmoothingStyle smoothing_of(const ParamSpec& spec) {
  if (spec.stepped) return varne::SmoothingStyle::None;
  if (spec.key.kind() == ParamKind::FilterFreq) return varne::SmoothingStyle::Logarithmic;
  return varne::SmoothingStyle::Exponential;
}

constexpr double kSmoothingMs = 12.0;

}  // namespace

varne::ParamInfo param_info_of(ParamKey key, const Patch& defaults) {
  const ParamSpec spec = key.spec();
  varne::ParamInfo info;
  info.id = key.id();
  info.name = key.display_name();
  info.short_name = info.name;
  info.group = key.group_name();
  // Tested before the stepped flag, so this kind takes its fixed range whatever its spec says. A
  // logarithmic range needs a lower bound above zero.
  if (key.kind() == ParamKind::FilterFreq) {
    info.range = varne::ParamRange::Logarithmic{20.0, 20000.0};
  } else if (spec.stepped) {
    info.range = integer_bounds(spec.min, spec.max);
  } else {
    info.range = varne::ParamRange::Linear{spec.min, spec.max};
  }
  // The bounds are read back from the range, since they can differ from the spec after rounding or
  // the fixed frequency range.
  const double lo = info.range.min();
  const double hi = info.range.max();
  const double v = read_plain(defaults, key);
  // Clamps the default into the range: a filter frequency of 25000 becomes 20000. NaN or infinity
  // falls back to the lower bound.
  info.default_value = std::isfinite(v) ? std::fmin(std::fmax(v, lo), hi) : lo;
  info.flags = varne::ParamInfo::AUTOMATABLE;
  info.stepped = key.kind() != ParamKind::FilterFreq;
  info.unit = key.kind() == ParamKind::FilterFreq ? varne::ParamUnit::Hertz
              : key.kind() == ParamKind::OscSemi  ? varne::ParamUnit::Semitones
                                                  : varne::ParamUnit::None;
  return info;
}

std::shared_ptr<DobrixParams> DobrixParams::create() {
  return std::make_shared<DobrixParams>(ParamKey::all());
}

DobrixParams::DobrixParams() : DobrixParams(ParamKey::all()) {}

// Fills the entries in the order of the keys, then takes the starting values from the kit in the
// patch holder. A repeated id throws, so no half-indexed set is ever handed out.
DobrixParams::DobrixParams(std::span<const ParamKey> keys) {
  const Patch defaults = Patch::initial();
  entries.reserve(keys.size());
  std::unordered_set<std::uint32_t> seen;
  for (ParamKey key : keys) {
    const ParamSpec spec = key.spec();
    if (!seen.insert(spec.id).second) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%#x", unsigned(spec.id));
      throw varne::Panic("duplicate param id " + std::string(hex) + " for " + key.debug_text());
    }
    // The size before the push is the position the new entry will get. Doing this after the push
    // would make the index point one too far.
    index_of.emplace(spec.id, entries.size());
    entries.push_back(Entry{
        varne::FloatParam(param_info_of(key, defaults), smoothing_of(spec), kSmoothingMs), key});
  }
  assert_no_id_collisions();
  const Patch kit = patch.read();
  for (Entry& e : entries) {
    const double v = read_plain(kit, e.key);
    // A value that is not finite is skipped, which leaves the parameter at the default from its
    // info.
    if (std::isfinite(v)) e.param.set_plain(v);
  }
  // Must follow the loop above, or the smoothers would start from an earlier value and glide to
  // the kit's.
  snap_smoothers();
}

// The pointer leads into the entries vector, so growing that vector would invalidate it. An
// unknown id gives null, which the getters turn into an empty result and the setters ignore.
const DobrixParams::Entry* DobrixParams::find(std::uint32_t id) const {
  auto it = index_of.find(id);
  return it == index_of.end() ? nullptr : &entries[it->second];
}

DobrixParams::Entry* DobrixParams::find(std::uint32_t id) {
  auto it = index_of.find(id);
  return it == index_of.end() ? nullptr : &entries[it->second];
}

std::vector<varne::ParamInfo> DobrixParams::param_infos() const {
  std::vector<varne::ParamInfo> out;
  append_param_infos(out);
  return out;
}

void DobrixParams::append_param_infos(std::vector<varne::ParamInfo>& out) const {
  out.reserve(out.size() + entries.size());
  for (const Entry& e : entries) out.push_back(e.param.info());
}

void DobrixParams::append_param_infos_qualified(std::vector<varne::ParamInfo>& out) const {
  append_param_infos(out);
}

std::optional<double> DobrixParams::get_normalized(std::uint32_t id) const {
  const Entry* e = find(id);
  if (e == nullptr) return std::nullopt;
  return e->param.normalized();
}

void DobrixParams::set_normalized(std::uint32_t id, double normalized) {
  if (Entry* e = find(id)) e->param.set_normalized(normalized);
}

// Reads the value back from the parameter instead of converting the argument itself. An unknown id
// gives 0.0, which the caller cannot tell from a real zero.
double DobrixParams::set_normalized_returning_plain(std::uint32_t id, double normalized) {
  set_normalized(id, normalized);
  return get_plain(id).value_or(0.0);
}

double DobrixParams::set_normalized_returning_normalized(std::uint32_t id, double normalized) {
  set_normalized(id, normalized);
  return get_normalized(id).value_or(0.0);
}

std::optional<double> DobrixParams::get_plain(std::uint32_t id) const {
  const Entry* e = find(id);
  if (e == nullptr) return std::nullopt;
  return e->param.plain();
}

void DobrixParams::set_plain(std::uint32_t id, double plain) {
  if (Entry* e = find(id)) e->param.set_plain(plain);
}

std::optional<std::string> DobrixParams::format_value(std::uint32_t id, double plain) const {
  const Entry* e = find(id);
  if (e == nullptr) return std::nullopt;
  // Formats the value passed in, not the current one, so a host can ask for the text of a value
  // without setting it.
  return varne::format_param_value(e->param.info(), plain);
}

std::optional<double> DobrixParams::parse_value(std::uint32_t, std::string_view) const {
  return std::nullopt;
}

void DobrixParams::snap_smoothers() {
  for (Entry& e : entries) e.param.smoother().snap(e.param.plain());
}

void DobrixParams::set_sample_rate(double rate) {
  for (Entry& e : entries) e.param.smoother().set_sample_rate(rate);
}

// The two lists run in parallel in entry order: the value at a position belongs to the id at the
// same position.
varne::ParamValues DobrixParams::collect_values() const {
  varne::ParamValues out;
  out.ids.reserve(entries.size());
  out.values.reserve(entries.size());
  for (const Entry& e : entries) {
    out.ids.push_back(e.param.info().id);
    out.values.push_back(e.param.plain());
  }
  return out;
}

// Unknown ids are ignored, the last of several values for one id wins, and parameters not listed
// keep their values. Snapping afterwards stops the restored values from being glided to.
void DobrixParams::restore_values(std::span<const std::pair<std::uint32_t, double>> values) {
  for (const auto& [id, value] : values) set_plain(id, value);
  snap_smoothers();
}

// Tries the cached JSON first, then refreshes the cache and tries once more, and finally converts
// the kit directly, so the result does not depend on the cache being available.
std::vector<std::uint8_t> DobrixParams::serialize_persist() const {
  SharedPatch::Bytes out;
  if (patch.copy_json(out)) return out;
  // The cache lives in the shared holder, so refreshing it through a copy of the handle is
  // fine on a const set.
  SharedPatch holder = patch;
  holder.cache_json();
  out.clear();
  if (patch.copy_json(out)) return out;
  const std::string text = Patch::to_json(patch.read());
  return {text.begin(), text.end()};
}

void DobrixParams::load_persist(std::span<const std::uint8_t> bytes) {
  std::optional<Patch> kit =
      Patch::from_json(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Bytes that do not parse leave the current kit, the note names and the cache as they were.
  if (!kit) return;
  kit->adopt_samples(std::nullopt);
  kits::fill_factory_samples(*kit);
  // The names are published before the restore because the restore moves the kit away. The samples
  // are filled in earlier still so that the stored kit has them, and the cache is rebuilt last so
  // that it describes the new kit.
  note_names.publish(*kit);
  patch.restore(std::move(*kit));
  patch.cache_json();
}

void DobrixParams::assert_no_id_collisions() const { varne::Params::assert_no_id_collisions(); }

}  // namespace dobrix
