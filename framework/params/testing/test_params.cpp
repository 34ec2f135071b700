/*
 * Implements a parameter set over a plain vector of FloatParams, kept in the order given. Calls by
 * id go through find, a linear search; for an unknown id the getters return nullopt and the
 * setters do nothing. Whole-set calls walk the vector instead, so with duplicate ids they reach
 * entries that find does not return.
 */
#include "framework/params/testing/test_params.h"

#include <cmath>

#include "framework/params/format_param_value.h"

namespace varne::testing {

TestParams::TestParams(std::vector<FloatParam> params) : params_(std::move(params)) {}

FloatParam TestParams::linear(std::uint32_t id, std::string name, double min, double max,
                              double default_value) {
  ParamInfo info;
  info.id = id;
  // Copied before the next line moves the string away.
  info.short_name = name;
  info.name = std::move(name);
  info.range = ParamRange::Linear{min, max};
  info.default_value = default_value;
  info.flags = ParamInfo::AUTOMATABLE;
  return FloatParam(std::move(info), SmoothingStyle::Linear, 10.0);
}

FloatParam* TestParams::find(std::uint32_t id) {
  for (auto& p : params_) {
    // The first match wins. The pointer refers into the vector, so it may dangle once elements are
    // added or removed through params().
    if (p.info().id == id) return &p;
  }
  return nullptr;
}

const FloatParam* TestParams::find(std::uint32_t id) const {
  // The non-const overload just reads and returns an address, so casting const away modifies
  // nothing.
  return const_cast<TestParams*>(this)->find(id);
}

std::vector<ParamInfo> TestParams::param_infos() const {
  std::vector<ParamInfo> out;
  out.reserve(params_.size());
  for (const auto& p : params_) out.push_back(p.info());
  return out;
}

std::size_t TestParams::count() const { return params_.size(); }

std::optional<double> TestParams::get_normalized(std::uint32_t id) const {
  const FloatParam* p = find(id);
  if (!p) return std::nullopt;
  return p->normalized();
}

void TestParams::set_normalized(std::uint32_t id, double normalized) {
  if (FloatParam* p = find(id)) p->set_normalized(normalized);
}

std::optional<double> TestParams::get_plain(std::uint32_t id) const {
  const FloatParam* p = find(id);
  if (!p) return std::nullopt;
  return p->plain();
}

void TestParams::set_plain(std::uint32_t id, double plain) {
  if (FloatParam* p = find(id)) p->set_plain(plain);
}

std::optional<std::string> TestParams::format_value(std::uint32_t id, double plain) const {
  const FloatParam* p = find(id);
  if (!p) return std::nullopt;
  return format_param_value(p->info(), plain);
}

void TestParams::snap_smoothers() {
  // Each smoother lands on its parameter's stored value and loses its target.
  for (auto& p : params_) p.smoother().snap(p.plain());
}

void TestParams::set_sample_rate(double rate) {
  for (auto& p : params_) p.smoother().set_sample_rate(rate);
}

ParamValues TestParams::collect_values() const {
  ParamValues out;
  for (const auto& p : params_) {
    // Id and value are pushed together, so equal indexes in the two lists belong to one parameter.
    out.ids.push_back(p.info().id);
    out.values.push_back(p.plain());
  }
  return out;
}

std::vector<std::uint8_t> TestParams::serialize_persist() const { return persist_; }

void TestParams::load_persist(std::span<const std::uint8_t> bytes) {
  persist_.assign(bytes.begin(), bytes.end());
}

}  // namespace varne::testing
