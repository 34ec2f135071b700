/*
 * Asks an open unit for its Cocoa view property, first its size and access and then its value, and
 * follows the answer to the bundle on disk and the registered view class.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "instrument/plugin/au/tests/au_open_unit.h"

namespace dobrix::au_test {
namespace {

class AuCocoaUi : public OpenUnitTest {};

TEST_F(AuCocoaUi, NamesTheBundleAndARegisteredViewFactory) {
  std::uint32_t size = 0;
  bool writable = true;
  ASSERT_EQ(vau_unit_get_property_info(unit_, VAU_PROP_COCOA_UI, VAU_SCOPE_GLOBAL, 0, &size,
                                       &writable),
            VAU_OK);
  // Two 8-byte references: the bundle location and the class name.
  EXPECT_EQ(size, 16u);
  EXPECT_FALSE(writable);

  vau_view_info info{};
  size = sizeof info;
  ASSERT_EQ(vau_unit_get_property(unit_, VAU_PROP_COCOA_UI, VAU_SCOPE_GLOBAL, 0, &info, &size),
            VAU_OK);
  char bundle[PATH_MAX];
  // Links and relative parts are resolved first, since the paths are compared as text.
  ASSERT_NE(realpath(DOBRIX_AU_BUNDLE, bundle), nullptr);
  EXPECT_STREQ(vcf_url_path(info.bundle_location), bundle);
  auto class_name = symbol<const char* (*)()>(handle_, "varne_au_view_factory_class_name");
  EXPECT_STREQ(class_name(), "VarneAUCocoaViewProxy_dobrix");
  EXPECT_STREQ(vcf_string_utf8(info.class_name), class_name());
  const vau_view_class* factory = vau_class_lookup(vcf_string_utf8(info.class_name));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->interface_version, 0u);
  // The caller owns both references it was given, so they are released only after the last use of
  // the class name.
  vcf_release(info.bundle_location);
  vcf_release(info.class_name);
}

}  // namespace
}  // namespace dobrix::au_test
