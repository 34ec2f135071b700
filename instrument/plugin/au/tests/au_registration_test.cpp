#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "instrument/plugin/au/tests/au_library.h"

namespace dobrix::au_test {
namespace {

TEST(AuRegistration, DescriptorAndCallbackTable) {
  void* handle = open_library();
  ASSERT_NE(handle, nullptr);
  const Published p = published(handle);
  ASSERT_NE(p.descriptor, nullptr);
  ASSERT_NE(p.callbacks, nullptr);

  const AuComponentDescriptor& d = *p.descriptor;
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
  std::memcpy(slots, &p.callbacks->create, sizeof slots);
  for (int slot = 0; slot < VARNE_AU_CALLBACKS_SLOTS; ++slot) {
    EXPECT_NE(slots[slot], nullptr) << "slot " << slot + 1;
  }
}

}  // namespace
}  // namespace dobrix::au_test
