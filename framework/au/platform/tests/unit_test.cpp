// A host opening a component written in C from its shared object.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "framework/au/platform/vau_platform.h"

namespace {

// Loads the probe component from its shared object and drives it through the `vau_unit` calls, as
// a host would. The fixture finds the factory and the log by symbol name; a test makes a unit from
// the factory, calls it, then reads in the log what reached the handlers. The log symbol is simply
// cast to `ProbeLog`, so both structs need the same fields in the same order. Units must be
// disposed before the library is closed, as their code lives in it.
struct ProbeLog {
  vau_unit opened_with;
  int opens;
  int closes;
  uint32_t last_property;
  uint32_t last_parameter;
  float last_value;
  uint32_t last_frames;
};

class AuPlatUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    // `RTLD_NOW` resolves the symbols at once, so an unresolved function fails here and not in the
    // middle of a test.
    library_ = ::dlopen(VAU_PROBE_COMPONENT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
    factory_ = reinterpret_cast<vau_factory_fn>(::dlsym(library_, "VauProbeFactory"));
    log_ = static_cast<ProbeLog*>(::dlsym(library_, "vau_probe_log_record"));
    ASSERT_NE(factory_, nullptr);
    ASSERT_NE(log_, nullptr);
    *log_ = ProbeLog{};
  }
  void TearDown() override {
    // GoogleTest runs `TearDown` even after a fatal failure in `SetUp`, so the library may be null
    // here.
    if (library_) ::dlclose(library_);
  }

  void* library_ = nullptr;
  vau_factory_fn factory_ = nullptr;
  ProbeLog* log_ = nullptr;
  const vau_component_description description_{0x61756D75, 0x44627831, 0x4F73746C, 0, 0};
};

TEST_F(AuPlatUnit, SelectorsReachTheComponentThroughLookup) {
  vau_unit unit = nullptr;
  ASSERT_EQ(vau_unit_new(factory_, &description_, &unit), VAU_OK);
  // The handle given to the component's open is the same one that the host receives.
  EXPECT_EQ(log_->opened_with, unit);
  EXPECT_EQ(log_->opens, 1);
  EXPECT_EQ(vau_unit_description(unit)->subtype, 0x44627831u);

  double rate = 0.0;
  uint32_t size = sizeof rate;
  EXPECT_EQ(vau_unit_get_property(unit, VAU_PROP_SAMPLE_RATE, VAU_SCOPE_GLOBAL, 0, &rate, &size),
            VAU_OK);
  EXPECT_EQ(rate, 44100.0);
  EXPECT_EQ(log_->last_property, static_cast<uint32_t>(VAU_PROP_SAMPLE_RATE));

  EXPECT_EQ(vau_unit_set_parameter(unit, 77, VAU_SCOPE_GLOBAL, 0, 0.25f, 0), VAU_OK);
  EXPECT_EQ(log_->last_parameter, 77u);
  EXPECT_EQ(log_->last_value, 0.25f);

  // Starts with one flag set, so the check below shows that the component adds its own flag
  // without clearing the host's.
  uint32_t flags = VAU_RENDER_PRE;
  vau_time_stamp stamp{};
  vau_buffer_list buffers{};
  EXPECT_EQ(vau_unit_render(unit, &flags, &stamp, 0, 512, &buffers), VAU_OK);
  EXPECT_EQ(log_->last_frames, 512u);
  EXPECT_EQ(flags, static_cast<uint32_t>(VAU_RENDER_PRE | VAU_RENDER_OUTPUT_IS_SILENCE));

  struct Missing {
    const char* name;
    vau_status status;
  };
  // The probe's lookup returns NULL for these four selectors, and the unit reports that as
  // unimplemented. The calls run while the array is being filled.
  const Missing missing[] = {
      {"initialize", vau_unit_initialize(unit)},
      {"midi event", vau_unit_midi_event(unit, 0x90, 60, 100, 0)},
      {"sysex", vau_unit_sysex(unit, nullptr, 0)},
      {"reset", vau_unit_reset(unit, 0, 0)},
  };
  for (const auto& m : missing) EXPECT_EQ(m.status, VAU_ERR_UNIMPLEMENTED) << m.name;

  vau_unit_dispose(unit);
  EXPECT_EQ(log_->closes, 1);
}

TEST_F(AuPlatUnit, AFactoryThatMakesNothingOpensNothing) {
  // Starts as a non-null pointer that is not a unit, so the null check below proves that the
  // failed call cleared it.
  vau_unit unit = reinterpret_cast<vau_unit>(this);
  EXPECT_EQ(vau_unit_new([](const vau_component_description*) -> vau_plugin_interface* {
              return nullptr;
            },
                         &description_, &unit),
            VAU_ERR_FAILED_INITIALIZATION);
  EXPECT_EQ(unit, nullptr);
  EXPECT_EQ(vau_unit_lookup(nullptr, VAU_SEL_RENDER), nullptr);
}

}  // namespace
