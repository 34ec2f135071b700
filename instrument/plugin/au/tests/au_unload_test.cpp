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

// Restores the instance's own state from a thread other than the main one: the editor's notice
// goes to the main queue as a job of the library.
void post_state_notice(vau_unit unit, const std::vector<std::uint8_t>& envelope) {
  std::thread([&] {
    vcf_ref info = vcf_dictionary_create();
    vcf_ref key = vcf_string_create_c("varne_state");
    vcf_ref data = vcf_data_create(envelope.data(), envelope.size());
    vcf_dictionary_set(info, key, data);
    EXPECT_EQ(vau_unit_set_property(unit, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0, &info,
                                    sizeof info),
              VAU_OK);
    vcf_release(data);
    vcf_release(key);
    vcf_release(info);
  }).join();
}

TEST(AuUnload, TheLibraryStaysResidentAfterTheHostClosesIt) {
  fresh_home();
  void* handle = ::dlopen(DOBRIX_AU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  vau_unit unit = nullptr;
  const vau_component_description description{};
  ASSERT_EQ(vau_unit_new(symbol<vau_factory_fn>(handle, "VarneAUFactory"), &description, &unit),
            VAU_OK);
  std::vector<std::uint8_t> envelope;
  {
    vcf_ref info = nullptr;
    std::uint32_t size = sizeof info;
    ASSERT_EQ(vau_unit_get_property(unit, VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0, &info, &size),
              VAU_OK);
    vcf_ref data = vcf_dictionary_get(info, "varne_state");
    envelope.assign(vcf_data_bytes(data), vcf_data_bytes(data) + vcf_data_length(data));
    vcf_release(info);
  }
  post_state_notice(unit, envelope);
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
