/*
 * Checks what the library publishes about itself when it is opened, before an instance is made.
 * Each test opens the library and takes a snapshot through published(): component descriptor,
 * callback table and parameter list. The first two tests compare these with fixed values and with
 * the instrument's own parameter definitions. The last registers a second set and expects the
 * first to stay in force, both the pointers and the descriptor's bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "instrument/plugin/au/tests/au_library.h"
#include "instrument/plugin/bank.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix::au_test {
namespace {

TEST(AuRegistration, DescriptorAndCallbackTable) {
  void* handle = open_library();
  ASSERT_NE(handle, nullptr);
  const Published p = published(handle);
  ASSERT_NE(p.descriptor, nullptr);
  ASSERT_NE(p.callbacks, nullptr);

  const AuComponentDescriptor& d = *p.descriptor;
  // The letters are stored lowest byte first: 0x756D7561 lies in little-endian memory as 61 75 6D
  // 75, which reads "aumu".
  EXPECT_EQ(d.type, 0x756D7561u);          // "aumu"
  EXPECT_EQ(d.subtype, 0x31786244u);       // "Dbx1"
  EXPECT_EQ(d.manufacturer, 0x6C74734Fu);  // "Ostl"
  EXPECT_EQ(d.pad0, 0u);
  EXPECT_STREQ(d.name, "Dobrix");
  EXPECT_STREQ(d.vendor, "Ostrel");
  EXPECT_EQ(d.version, 0x00010000u);
  EXPECT_EQ(d.main_input_channels, 0u);
  EXPECT_EQ(d.output_channels, 2u);
  EXPECT_EQ(d.bypass_param_id, 0xFFFFFFFFu);
  EXPECT_EQ(d.midi_output, 0u);
  EXPECT_EQ(d.midi_input, 1u);
  EXPECT_EQ(d.reserved_one, 1u);
  EXPECT_EQ(d.reserved_zero, 0u);
  EXPECT_EQ(d.reserved_wide, 0u);
  EXPECT_EQ(d.layout_inputs, nullptr);
  EXPECT_EQ(d.layout_outputs, nullptr);
  EXPECT_EQ(d.layout_count, 0u);
  EXPECT_EQ(d.sidechain_channels, 0u);

  EXPECT_EQ(p.callbacks->magic, 0x56417508u);
  void* slots[VARNE_AU_CALLBACKS_SLOTS];
  // Views the table's function pointers as a plain array, starting at create, the first one. This
  // holds only while the pointers follow each other without gaps and the slot count matches the
  // struct, so a new callback needs both kept in step.
  std::memcpy(slots, &p.callbacks->create, sizeof slots);
  for (int slot = 0; slot < VARNE_AU_CALLBACKS_SLOTS; ++slot) {
    EXPECT_NE(slots[slot], nullptr) << "slot " << slot + 1;
  }
}

TEST(AuRegistration, ParameterDescriptorsInHostOrder) {
  void* handle = open_library();
  ASSERT_NE(handle, nullptr);
  const Published p = published(handle);
  ASSERT_EQ(p.num_params, kParamCount);
  ASSERT_NE(p.params, nullptr);

  // The expected values are built from the instrument's parameter definitions, not taken from the
  // library. One index i must mean the same parameter in the key list, in these infos and in the
  // published array, so a change of order in one of them fails here.
  const std::vector<varne::ParamInfo> infos = DobrixParams().param_infos();
  ASSERT_EQ(infos.size(), kParamCount);
  std::set<std::string> groups;
  int hertz = 0;
  int semitones = 0;
  for (std::size_t i = 0; i < kParamCount; ++i) {
    const ParamKey key = ParamKey::all()[i];
    const varne::ParamInfo& info = infos[i];
    const AuParamDescriptor& d = p.params[i];
    SCOPED_TRACE(key.debug_text());
    EXPECT_EQ(d.id, key.id());
    EXPECT_EQ(d.name, info.name);
    EXPECT_EQ(d.group, key.group_name());
    EXPECT_EQ(d.min, info.range.min());
    EXPECT_EQ(d.max, info.range.max());
    EXPECT_EQ(d.default_value, info.default_value);
    // The default has to lie within the range, ends included.
    EXPECT_LE(d.min, d.default_value);
    EXPECT_LE(d.default_value, d.max);
    const ParamSpec spec = key.spec();
    // A stepped parameter counts the steps between values, not the values: a range of 0 to 5 gives
    // 5 steps for six values. A continuous one reports 0.
    EXPECT_EQ(d.step_count, spec.stepped ? static_cast<std::uint32_t>(d.max - d.min) : 0u);
    const std::string unit = d.unit;
    if (key.kind() == ParamKind::FilterFreq) {
      EXPECT_EQ(unit, "Hz");
      ++hertz;
    } else if (key.kind() == ParamKind::OscSemi) {
      EXPECT_EQ(unit, "st");
      ++semitones;
    } else {
      EXPECT_EQ(unit, "");
    }
    EXPECT_EQ(d.midi_status, 0);
    EXPECT_EQ(d.midi_data1, 0);
    EXPECT_EQ(d.midi_channel, 0xFFFF);
    EXPECT_EQ(d.pad0, 0u);
    EXPECT_EQ(d.pad1, 0u);
    groups.insert(d.group);
  }
  EXPECT_EQ(hertz, 24);
  int semitone_keys = 0;
  // The expected number is counted from the key list, so it follows the instrument when
  // oscillators are added or removed.
  for (ParamKey key : ParamKey::all()) semitone_keys += key.kind() == ParamKind::OscSemi ? 1 : 0;
  EXPECT_EQ(semitones, semitone_keys);
  // Comparing whole sets catches a missing group as well as a misspelt or extra one.
  EXPECT_EQ(groups, (std::set<std::string>{"Sound 1", "Sound 2", "Sound 3", "Sound 4", "Sound 5",
                                           "Sound 6", "Macros"}));
}

TEST(AuRegistration, LaterRegistrationsChangeNothing) {
  void* handle = open_library();
  ASSERT_NE(handle, nullptr);
  const Published before = published(handle);
  ASSERT_NE(before.callbacks, nullptr);
  // Equal pointers alone would not show that the descriptor was overwritten in place, so its
  // contents are kept for the comparison at the end.
  const AuComponentDescriptor descriptor_copy = *before.descriptor;

  // These are empty locals with a lifetime of this test only. The library must not keep their
  // addresses, or later readers would follow dangling pointers.
  AuComponentDescriptor other_descriptor{};
  AuCallbacks other_callbacks{};
  AuParamDescriptor other_param{};
  auto register_v2 = symbol<AuRegisterFn>(handle, "varne_au_register_v2");
  register_v2(&other_descriptor, &other_callbacks, &other_param, 1);
  auto init = symbol<void (*)()>(handle, "varne_au_init");
  // Running the library's own initialization again must not replace the published set either.
  init();

  const Published after = published(handle);
  EXPECT_EQ(after.descriptor, before.descriptor);
  EXPECT_EQ(after.callbacks, before.callbacks);
  EXPECT_EQ(after.params, before.params);
  EXPECT_EQ(after.num_params, before.num_params);
  EXPECT_EQ(std::memcmp(after.descriptor, &descriptor_copy, sizeof descriptor_copy), 0);
}

}  // namespace
}  // namespace dobrix::au_test
