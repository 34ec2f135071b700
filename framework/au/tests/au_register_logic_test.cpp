/*
 * Feeds made-up plug-in descriptions to the registration and checks what the host side would
 * receive. Each case goes through run_register and register_au with a recording function in place
 * of the real registration entry. The test compares the text on stderr, whether the entry was
 * called, and, where a case asks for it, the descriptor and parameter tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/au/au_register.h"
#include "framework/core/fourcc.h"

namespace varne::au {
namespace {

constexpr std::string_view kRegType = "dobrix::__varne_runtime::__HotShellWrapper";

// What the made-up registration entry last received.
struct RegSeen {
  // Borrowed pointers: the checks follow them after register_au has returned, so the tables behind
  // them must outlive that call.
  const AuComponentDescriptor* descriptor = nullptr;
  const AuCallbacks* callbacks = nullptr;
  const AuParamDescriptor* params = nullptr;
  std::uint32_t count = 0;
  int calls = 0;
};

// Reached through a function because the entry is a plain function pointer and can't carry the
// record itself.
RegSeen& reg_seen() {
  static RegSeen seen;
  return seen;
}

void reg_record(const AuComponentDescriptor* descriptor, const AuCallbacks* callbacks,
                const AuParamDescriptor* params, std::uint32_t count) {
  RegSeen& seen = reg_seen();
  // The new record is built before it is assigned, so the old call count is still there to be
  // raised by one.
  seen = RegSeen{descriptor, callbacks, params, count, seen.calls + 1};
}

ParamInfo reg_param(std::uint32_t id, std::string name, std::uint32_t flags = 0) {
  ParamInfo info;
  info.id = id;
  info.name = std::move(name);
  info.group = "Group";
  info.range = ParamRange::Linear{0.0, 10.0};
  info.default_value = 5.0;
  info.flags = flags;
  info.unit = ParamUnit::Hertz;
  return info;
}

PluginInfo reg_info(std::uint8_t midi_inputs = 1) {
  PluginInfo info;
  info.name = "Made";
  info.vendor = "Up";
  info.version = "2.3.4";
  info.au_type = fourcc("aumu");
  info.au_subtype = fourcc("Made");
  info.au_manufacturer = fourcc("MkUp");
  info.midi_inputs = midi_inputs;
  return info;
}

// An empty list gives a layout without inputs; the output is stereo in each case. In the cases
// below the first input is the main bus and those after it are auxiliary.
BusLayout reg_layout(std::vector<ChannelKind> inputs) {
  BusLayout layout;
  for (ChannelKind kind : inputs) layout.inputs.push_back(BusConfig{kind, 0, "In", false});
  return layout.with_output("Main", ChannelKind::Stereo);
}

// The check is null where the stderr text and the call count say enough.
struct RegCase {
  const char* what;
  std::vector<BusLayout> layouts;
  std::vector<ParamInfo> params;
  PluginInfo info;
  std::string stderr_text;
  bool registered;
  std::function<void(const RegSeen&)> check;
  bool throws = false;  // the build faults before anything is registered
};

TEST(AuRegisterLogic, MadeUpRegistrations) {
  const BusLayout stereo_out = reg_layout({});
  const std::string prefix = "[varne AU] " + std::string(kRegType);
  const std::vector<RegCase> cases = {
      {"two auxiliary buses refuse the plug-in",
       {stereo_out, reg_layout({ChannelKind::Stereo, ChannelKind::Mono, ChannelKind::Mono})},
       {reg_param(1, "A")},
       reg_info(),
       prefix + ": declares more than one auxiliary input bus. AU exposes a single sidechain input "
                "element, so multiple aux buses can't be routed independently. Declare at most one "
                "auxiliary (sidechain) input bus for AU. Plugin will not register.\n",
       false,
       nullptr},
      {"a layout with another sidechain width is dropped",
       {reg_layout({ChannelKind::Stereo, ChannelKind::Mono}),
        reg_layout({ChannelKind::Stereo, ChannelKind::Stereo})},
       {reg_param(1, "A")},
       reg_info(),
       prefix + ": 1 layout(s) dropped - their sidechain width differs from the default layout's "
                "(1); AU wires a single fixed sidechain width\n",
       true,
       [](const RegSeen& seen) {
         // The default layout has a stereo main input and a mono sidechain. The other one's
         // sidechain has two channels, so it is dropped, and with one layout left no tables are
         // published.
         EXPECT_EQ(seen.descriptor->main_input_channels, 2u);
         EXPECT_EQ(seen.descriptor->output_channels, 2u);
         EXPECT_EQ(seen.descriptor->sidechain_channels, 1u);
         EXPECT_EQ(seen.descriptor->layout_inputs, nullptr);
         EXPECT_EQ(seen.descriptor->layout_outputs, nullptr);
         EXPECT_EQ(seen.descriptor->layout_count, 0u);
       }},
      {"two negotiable layouts give the tables",
       {reg_layout({ChannelKind::Stereo}), reg_layout({ChannelKind::Mono})},
       {},
       reg_info(),
       "",
       true,
       [](const RegSeen& seen) {
         // The two tables run in parallel: entry i of both describes layout i, here 2 in and 2
         // out, then 1 in and 2 out.
         ASSERT_EQ(seen.descriptor->layout_count, 2u);
         EXPECT_EQ(seen.descriptor->layout_inputs[0], 2u);
         EXPECT_EQ(seen.descriptor->layout_inputs[1], 1u);
         EXPECT_EQ(seen.descriptor->layout_outputs[0], 2u);
         EXPECT_EQ(seen.descriptor->layout_outputs[1], 2u);
         // An empty parameter list is passed as a null pointer with a count of 0.
         EXPECT_EQ(seen.params, nullptr);
         EXPECT_EQ(seen.count, 0u);
       }},
      {"a NUL in a name gives the empty name; the bypass flag names the bypass id",
       {stereo_out},
       {reg_param(1, std::string("Bad\0Name", 8)), reg_param(7, "Bypass", ParamInfo::BYPASS),
        reg_param(9, "Bypass too", ParamInfo::BYPASS)},
       reg_info(),
       "",
       true,
       [](const RegSeen& seen) {
         // The name was built with an explicit length of 8, or it would have ended at the NUL. It
         // is replaced by an empty name rather than cut to "Bad", and the parameter itself stays
         // in the table.
         ASSERT_EQ(seen.count, 3u);
         EXPECT_STREQ(seen.params[0].name, "");
         EXPECT_STREQ(seen.params[1].name, "Bypass");
         EXPECT_STREQ(seen.params[0].unit, "Hz");
         EXPECT_STREQ(seen.params[0].group, "Group");
         EXPECT_EQ(seen.params[0].midi_status, 0);
         EXPECT_EQ(seen.params[0].midi_channel, 0xFFFF);
         // Ids 7 and 9 both carry the flag; the first one wins.
         EXPECT_EQ(seen.descriptor->bypass_param_id, 7u);
         // "2.3.4" is packed as major in the upper half, then one byte each for minor and patch:
         // 0x0002, 03, 04.
         EXPECT_EQ(seen.descriptor->version, 0x00020304u);
         EXPECT_EQ(seen.descriptor->main_input_channels, 0u);
         EXPECT_EQ(seen.descriptor->subtype, fourcc("Made"));
         EXPECT_EQ(seen.callbacks->magic, 0x56417508u);
       }},
      {"three MIDI input ports are routed to one",
       {stereo_out},
       {},
       reg_info(3),
       "[varne AU] plugin declares 3 MIDI input ports, but AU carries one - routing all input "
       "MIDI to port 0.\n",
       true,
       nullptr},
      {"a fault while building is caught and printed",
       {stereo_out},
       {},
       reg_info(),
       "[varne AU] panic during register for " + std::string(kRegType) + ": boom\n",
       false,
       nullptr,
       true},
  };
  for (const RegCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The record lives on from case to case, so a call shows only as a difference in the count.
    const int calls_before = reg_seen().calls;
    ::testing::internal::CaptureStderr();
    // run_register has to catch what the lambda throws; otherwise the last case would end the test
    // instead of printing its line.
    run_register("AU", kRegType, [&] {
      if (c.throws) throw std::runtime_error("boom");
      register_au(
          AuRegistration{kRegType, c.layouts, c.params, c.info, AuCallbacks{}, &reg_record});
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text);
    EXPECT_EQ(reg_seen().calls, calls_before + (c.registered ? 1 : 0));
    // The count is tested again because a failed EXPECT doesn't stop the case, and the record
    // would then still hold pointers from an earlier one.
    if (c.registered && c.check && reg_seen().calls > calls_before) c.check(reg_seen());
  }
}

}  // namespace
}  // namespace varne::au
