/*
 * Provides a runtime that produces no audio, for tests that only need an instance to exist. A
 * binding's factory makes the runtime, which shares its parameters, meter store and snapshot slot
 * with its callers. Tests steer it through the public text of the parameters and read the last
 * reset context back from it.
 */
#pragma once

// A made-up runtime for the framework side's tests: two parameters, of which the formatter of
// one throws on demand, and a record of the last reset.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/au/au_instance.h"
#include "framework/core/plugin_runtime.h"
#include "framework/core/reset_context.h"
#include "framework/params/testing/test_params.h"

namespace varne::au::testing {

class FakeAuParams : public varne::testing::TestParams {
 public:
  static constexpr std::uint32_t kText = 1;       // formats as `text`
  static constexpr std::uint32_t kThrows = 2;     // formatting throws "boom"
  static constexpr std::uint32_t kThrowsInt = 3;  // formatting throws an int

  FakeAuParams()
      : TestParams({linear(kText, "Text", 0.0, 1.0, 0.5), linear(kThrows, "Throws", 0.0, 1.0, 0.0),
                    linear(kThrowsInt, "ThrowsInt", 0.0, 1.0, 0.0)}) {}

  // The text is returned whatever the value is. The two faults differ on purpose: one can be
  // caught as std::exception, the int only by a catch-all or an int handler. Other ids use the
  // base class's formatting.
  std::optional<std::string> format_value(std::uint32_t id, double plain) const override {
    if (id == kText) return text;
    if (id == kThrows) throw std::runtime_error("boom");
    if (id == kThrowsInt) throw 42;
    return TestParams::format_value(id, plain);
  }

  // The last character takes two bytes in UTF-8, so the string is three bytes long and cutting it
  // after the second would split that character.
  std::string text = "a\xC3\xA9";  // "aé"
};

class FakeAuRuntime : public PluginRuntime {
 public:
  FakeAuRuntime()
      : params_(std::make_shared<FakeAuParams>()),
        meters_(MeterStore::create()),
        slot_(SnapshotSlot::with_capacity(1024)) {}

  PluginInfo info() const override {
    PluginInfo info;
    info.name = "Fake";
    info.vendor = "Fakeworks";
    info.bundle_id = "test.fake";
    return info;
  }
  void reset(const ResetContext& context) override { last_reset = context; }
  ProcessStatus process(const AudioBuffer&, const EventList&, ProcessContext&) override {
    return ProcessStatus::Normal;
  }
  StateLoadResult load_state(std::span<const std::uint8_t>) override { return std::nullopt; }
  std::vector<BusLayout> bus_layouts() const override {
    return {BusLayout{}.with_output("Main", ChannelKind::Stereo)};
  }
  bool snapshot_into(std::vector<std::uint8_t>&) override { return false; }
  std::shared_ptr<Params> params() const override { return params_; }
  std::shared_ptr<MeterStore> meters() const override { return meters_; }
  std::shared_ptr<SnapshotSlot> snapshot_slot() const override { return slot_; }

  // Gives the concrete type, which params() hides; the reference is valid while the runtime or
  // another owner keeps the parameters.
  FakeAuParams& fake_params() { return *params_; }

  // Empty until the first reset; each later reset replaces it.
  std::optional<ResetContext> last_reset;

 private:
  std::shared_ptr<FakeAuParams> params_;
  std::shared_ptr<MeterStore> meters_;
  std::shared_ptr<SnapshotSlot> slot_;
};

// The binding of the fake runtime; its tail is one thousandth of the rate.
inline const AuRuntimeBinding& fake_binding() {
  // The tail is cut to whole frames: a rate of 44100 gives 44, and 48000 gives 48.
  static const AuRuntimeBinding binding{
      "dobrix::__varne_runtime::__HotShellWrapper",
      []() -> std::unique_ptr<PluginRuntime> { return std::make_unique<FakeAuRuntime>(); },
      [](PluginRuntime&, double rate) { return static_cast<std::uint32_t>(rate / 1000.0); },
      nullptr, nullptr};
  return binding;
}

}  // namespace varne::au::testing
