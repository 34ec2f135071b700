/*
 * Checks which factory presets the library lists, in what order, and what loading one does to a
 * parameter. The main fixture builds a copy of the bundle with its own preset files and hands that
 * copy's path to the base fixture, which opens it. The files must exist before the opening,
 * because the preset list is made once per process. A second fixture opens the built library in
 * place and expects an empty list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/preset_file.h"
#include "framework/core/state_envelope.h"
#include "instrument/plugin/au/tests/au_instance_fixture.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix::au_test {
namespace {

namespace fs = std::filesystem;

// The one parameter the presets store. Each preset gives it a different level, so reading it back
// shows which one was loaded.
const std::uint32_t kPresetLevel = ParamKey::level(0).id();

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Packs a state with a single parameter into preset file bytes; id_hash says which plug-in the
// state belongs to.
std::vector<std::uint8_t> preset(const std::string& name, bool is_default, double level,
                                 std::uint64_t id_hash) {
  varne::PresetMeta meta;
  meta.name = name;
  meta.category = "Cat";
  meta.is_default = is_default;
  const std::uint32_t ids[] = {kPresetLevel};
  const double values[] = {level};
  return varne::write_preset_file(meta, varne::serialize_state(id_hash, ids, values, {}, {}));
}

// A copy of the built bundle with presets A and B (only B the default) and another plug-in's
// preset in its factory folder.
class AuFactoryPresets : public AuInstanceTest {
 protected:
  // The base SetUp calls this for the path to open, so the whole bundle is laid out here first.
  // The library and the preset folder share the same Contents folder.
  std::string library_path() override {
    const fs::path bundle = fresh_home() / "Copy.component" / "Contents";
    const fs::path libdir = bundle / "x86_64-linux";
    fs::create_directories(libdir);
    const fs::path built = fs::path(DOBRIX_AU_LIBRARY);
    fs::copy_file(built, libdir / built.filename(), fs::copy_options::overwrite_existing);
    // The copy needs the platform library beside it, as the built one has.
    fs::copy_file(built.parent_path() / "libvarne_auplat.so.1", libdir / "libvarne_auplat.so.1",
                  fs::copy_options::overwrite_existing);
    const fs::path presets = bundle / "Resources" / "Presets";
    fs::create_directories(presets);
    const std::uint64_t hash = 0x0E395C486E3CFB2Bull;  // the instrument's id hash
    write_file(presets / "A.varnepreset", preset("A", false, 11.0, hash));
    write_file(presets / "B.varnepreset", preset("B", true, 22.0, hash));
    // A hash one higher marks this as another plug-in's preset. It is also flagged as default, so
    // the flag alone must not get it listed.
    write_file(presets / "C.varnepreset", preset("C", true, 33.0, hash + 1));
    return (libdir / built.filename()).string();
  }
};

TEST_F(AuFactoryPresets, DefaultFirstAndLoadsApplyValues) {
  // C is left out, so two remain. B comes first as the default although A precedes it by name, and
  // each name is shown as category/name.
  ASSERT_EQ(cb_->factory_preset_count(ctx_), 2u);
  EXPECT_STREQ(cb_->factory_preset_name(ctx_, 0), "Cat/B");
  EXPECT_STREQ(cb_->factory_preset_name(ctx_, 1), "Cat/A");
  EXPECT_EQ(cb_->factory_preset_name(ctx_, 2), nullptr);

  EXPECT_NE(cb_->factory_preset_load(ctx_, 0), 0);
  EXPECT_EQ(cb_->param_get_value(ctx_, kPresetLevel), 22.0);
  EXPECT_NE(cb_->factory_preset_load(ctx_, 1), 0);
  EXPECT_EQ(cb_->param_get_value(ctx_, kPresetLevel), 11.0);
  // Index 2 is one past the end: the load answers 0 and the level stays at the 11 set by preset A.
  EXPECT_EQ(cb_->factory_preset_load(ctx_, 2), 0);
  EXPECT_EQ(cb_->param_get_value(ctx_, kPresetLevel), 11.0);
}

using AuFactoryPresetsNone = AuInstanceTest;

// With an empty list, index 0 is already past the end, so the name is null and the load answers 0.
TEST_F(AuFactoryPresetsNone, NoFolderBesideTheLibrary) {
  EXPECT_EQ(cb_->factory_preset_count(ctx_), 0u);
  EXPECT_EQ(cb_->factory_preset_name(ctx_, 0), nullptr);
  EXPECT_EQ(cb_->factory_preset_load(ctx_, 0), 0);
}

}  // namespace
}  // namespace dobrix::au_test
