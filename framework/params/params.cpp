/*
 * Supplies default behaviour for a parameter set, built on the virtual calls that a concrete set
 * implements. The setters that return a value write first and then read back, so the result is
 * what the set stored, not the argument.
 */
#include "framework/params/params.h"

#include <unordered_map>

#include "framework/utils/panic.h"

namespace varne {

void Params::append_param_infos(std::vector<ParamInfo>& out) const {
  for (auto& info : param_infos()) out.push_back(std::move(info));
}

void Params::append_param_infos_qualified(std::vector<ParamInfo>& out) const {
  append_param_infos(out);
}

std::vector<std::uint32_t> Params::meter_ids() const { return {}; }

double Params::set_normalized_returning_plain(std::uint32_t id, double normalized) {
  set_normalized(id, normalized);
  return get_plain(id).value_or(0.0);
}

double Params::set_normalized_returning_normalized(std::uint32_t id, double normalized) {
  set_normalized(id, normalized);
  return get_normalized(id).value_or(0.0);
}

std::optional<double> Params::parse_value(std::uint32_t, std::string_view) const {
  return std::nullopt;
}

void Params::restore_values(std::span<const std::pair<std::uint32_t, double>> values) {
  for (const auto& [id, value] : values) set_plain(id, value);
  // Snapping once, after all the writes, puts the smoothers on the final values.
  snap_smoothers();
}

void Params::assert_no_id_collisions() const {
  std::vector<ParamInfo> infos = param_infos();
  std::unordered_map<std::uint32_t, std::size_t> first_of;
  for (std::size_t i = 0; i < infos.size(); ++i) {
    // emplace keeps an entry already there, so `at` leads to the first parameter with this id, and
    // the message names that one first.
    auto [at, fresh] = first_of.emplace(infos[i].id, i);
    if (!fresh) {
      throw Panic("duplicate parameter ID " + std::to_string(infos[i].id) + ": '" +
                  infos[at->second].name + "' and '" + infos[i].name + "'.");
    }
  }
}

}  // namespace varne
