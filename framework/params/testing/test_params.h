#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/params/float_param.h"
#include "framework/params/params.h"

namespace varne::testing {

// A flat parameter set over FloatParams in the given order, for tests. Its persist blob is the
// last bytes handed to `load_persist`.
class TestParams : public Params {
 public:
  TestParams() = default;
  explicit TestParams(std::vector<FloatParam> params);

  // A linear parameter over [min, max] with the given default.
  static FloatParam linear(std::uint32_t id, std::string name, double min, double max,
                           double default_value);

  FloatParam* find(std::uint32_t id);
  const FloatParam* find(std::uint32_t id) const;
  std::vector<FloatParam>& params() { return params_; }

  std::vector<ParamInfo> param_infos() const override;
  std::size_t count() const override;
  std::optional<double> get_normalized(std::uint32_t id) const override;
  void set_normalized(std::uint32_t id, double normalized) override;
  std::optional<double> get_plain(std::uint32_t id) const override;
  void set_plain(std::uint32_t id, double plain) override;
  std::optional<std::string> format_value(std::uint32_t id, double plain) const override;
  void snap_smoothers() override;
  void set_sample_rate(double rate) override;
  ParamValues collect_values() const override;
  std::vector<std::uint8_t> serialize_persist() const override;
  void load_persist(std::span<const std::uint8_t> bytes) override;

 private:
  std::vector<FloatParam> params_;
  std::vector<std::uint8_t> persist_;
};

}  // namespace varne::testing
