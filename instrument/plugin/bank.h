#pragma once

// The instrument's host-visible parameter set: one float parameter per parameter key, in host
// order, and the owner of the objects the audio thread, the editor and the hosts share.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/params/float_param.h"
#include "framework/params/params.h"
#include "instrument/core/glide.h"
#include "instrument/core/note_names.h"
#include "instrument/core/shared_patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix {

class DobrixParams : public varne::Params {
 public:
  struct Entry {
    varne::FloatParam param;
    ParamKey key;
  };

  // The set over every key in host order, shared by the runtime, the editor and the host.
  static std::shared_ptr<DobrixParams> create();
  // The set over every key in host order, as the runtime builds it.
  DobrixParams();
  // The set over the given keys; throws varne::Panic when two keys share an id.
  explicit DobrixParams(std::span<const ParamKey> keys);
  DobrixParams(const DobrixParams&) = delete;
  DobrixParams& operator=(const DobrixParams&) = delete;

  // The entry of a key of ParamKey::all().
  Entry& param(ParamKey key) { return entries[index_of.at(key.id())]; }
  const Entry& param(ParamKey key) const { return entries[index_of.at(key.id())]; }

  std::vector<varne::ParamInfo> param_infos() const override;
  void append_param_infos(std::vector<varne::ParamInfo>& out) const override;
  void append_param_infos_qualified(std::vector<varne::ParamInfo>& out) const override;
  std::size_t count() const override { return entries.size(); }
  std::vector<std::uint32_t> meter_ids() const override { return {}; }
  std::optional<double> get_normalized(std::uint32_t id) const override;
  void set_normalized(std::uint32_t id, double normalized) override;
  double set_normalized_returning_plain(std::uint32_t id, double normalized) override;
  double set_normalized_returning_normalized(std::uint32_t id, double normalized) override;
  std::optional<double> get_plain(std::uint32_t id) const override;
  void set_plain(std::uint32_t id, double plain) override;
  std::optional<std::string> format_value(std::uint32_t id, double plain) const override;
  std::optional<double> parse_value(std::uint32_t id, std::string_view text) const override;
  void snap_smoothers() override;
  void set_sample_rate(double rate) override;
  varne::ParamValues collect_values() const override;
  void restore_values(std::span<const std::pair<std::uint32_t, double>> values) override;
  std::vector<std::uint8_t> serialize_persist() const override;
  void load_persist(std::span<const std::uint8_t> bytes) override;
  void assert_no_id_collisions() const override;

  std::vector<Entry> entries;
  std::unordered_map<std::uint32_t, std::size_t> index_of;
  SharedPatch patch;
  Viz viz;
  NoteNameTable note_names;
  GlideMail glides;

 private:
  const Entry* find(std::uint32_t id) const;
  Entry* find(std::uint32_t id);
};

// The host's description of one key: range, default (from the built-in kit), unit and flags.
varne::ParamInfo param_info_of(ParamKey key, const Patch& defaults);

}  // namespace dobrix
