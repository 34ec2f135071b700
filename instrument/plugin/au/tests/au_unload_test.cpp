// A host that closes the library while its view class stays registered and a job of an instance
// is still on the main queue: the library stays mapped, so both remain callable.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <thread>

#include "framework/au/platform/vau_platform.h"
#include "instrument/plugin/au/tests/au_host_unit.h"
#include "instrument/plugin/au/tests/au_library.h"

namespace dobrix::au_test {
namespace {

TEST(AuUnload, TheLibraryStaysResidentAfterTheHostClosesIt) {
  fresh_home();
  void* handle = ::dlopen(DOBRIX_AU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  vau_unit unit = nullptr;
  const vau_component_description description{};
  ASSERT_EQ(vau_unit_new(symbol<vau_factory_fn>(handle, "VarneAUFactory"), &description, &unit),
            VAU_OK);
  // The instance's own state restored from a thread other than the main one: the editor's notice
  // goes to the main queue as a job of the library.
  const std::vector<std::uint8_t> envelope = class_info_state(unit);
  ASSERT_FALSE(envelope.empty());
  std::thread([&] { EXPECT_EQ(set_class_info_state(unit, envelope), VAU_OK); }).join();
  vau_unit_dispose(unit);
  ASSERT_EQ(::dlclose(handle), 0);

  void* resident = ::dlopen(DOBRIX_AU_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(resident, nullptr) << "closing the library unmapped it";
  ::dlclose(resident);
  EXPECT_EQ(vau_main_drain(), 1u) << "the job posted before the close runs";

  void* again = ::dlopen(DOBRIX_AU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(again, nullptr) << ::dlerror();
  {
    HostUnit reopened(again);
    ASSERT_EQ(reopened.initialize(), VAU_OK);
    vau_view_info info{};
    std::uint32_t size = sizeof info;
    ASSERT_EQ(vau_unit_get_property(reopened.get(), VAU_PROP_COCOA_UI, VAU_SCOPE_GLOBAL, 0, &info,
                                    &size),
              VAU_OK);
    const vau_view_class* factory = vau_class_lookup(vcf_string_utf8(info.class_name));
    vcf_release(info.bundle_location);
    vcf_release(info.class_name);
    ASSERT_NE(factory, nullptr);
    vau_view* view = factory->view_for_unit(reopened.get(), 0.0, 0.0);
    ASSERT_NE(view, nullptr);
    EXPECT_GT(vau_view_frame(view).width, 0.0);
    vau_view_release(view);
  }
  ::dlclose(again);
}

}  // namespace
}  // namespace dobrix::au_test
