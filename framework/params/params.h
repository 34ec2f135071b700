#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/params/param_info.h"

namespace varne {

// The ids and plain values of every parameter, in the set's order.
struct ParamValues {
  std::vector<std::uint32_t> ids;
  std::vector<double> values;
};

// A plug-in's parameter set, as the runtime, hosts and editors use it. Ids that name no parameter
// read as none and are ignored by setters, as is a value that is not finite; setters clamp into
// the range. Values may be read and written from any thread; nothing here blocks.
class Params {
 public:
  virtual ~Params() = default;

  // Every parameter's description, in the set's (host) order.
  virtual std::vector<ParamInfo> param_infos() const = 0;
  virtual void append_param_infos(std::vector<ParamInfo>& out) const;
  // With names qualified by their place in a nested set; a flat set appends them unchanged.
  virtual void append_param_infos_qualified(std::vector<ParamInfo>& out) const;
  virtual std::size_t count() const = 0;
  // Ids of the meters the plug-in writes.
  virtual std::vector<std::uint32_t> meter_ids() const;
  virtual std::optional<double> get_normalized(std::uint32_t id) const = 0;
  virtual void set_normalized(std::uint32_t id, double normalized) = 0;
  // The stored plain value after setting; 0.0 for an unknown id.
  virtual double set_normalized_returning_plain(std::uint32_t id, double normalized);
  // The stored value normalized after setting; 0.0 for an unknown id.
  virtual double set_normalized_returning_normalized(std::uint32_t id, double normalized);
  virtual std::optional<double> get_plain(std::uint32_t id) const = 0;
  // Host values arrive here unchecked. The smoother is not touched.
  virtual void set_plain(std::uint32_t id, double plain) = 0;
  virtual std::optional<std::string> format_value(std::uint32_t id, double plain) const = 0;
  virtual std::optional<double> parse_value(std::uint32_t id, std::string_view text) const;
  virtual void snap_smoothers() = 0;
  virtual void set_sample_rate(double rate) = 0;
  virtual ParamValues collect_values() const = 0;
  // Sets each pair in order (a later pair for one id wins), then snaps every smoother.
  virtual void restore_values(std::span<const std::pair<std::uint32_t, double>> values);
  virtual std::vector<std::uint8_t> serialize_persist() const = 0;
  // A blob the set cannot read is ignored.
  virtual void load_persist(std::span<const std::uint8_t> bytes) = 0;
  // Throws Panic when two parameters share an id.
  virtual void assert_no_id_collisions() const;
};

}  // namespace varne
