/*
 * Checks how a path is turned into a plug-in format name, first with fixed paths and then with the
 * path of the running test binary.
 */
#include "instrument/ui/strings/running_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dobrix::strings::about {
namespace {

TEST(About, BundleModeTakesTheFirstBundleKindOfTheLowerCasedPath) {
  struct Case {
    std::string path;
    std::optional<std::string> form;
  };
  // One row has .clap both before and after .vst3 and still expects VST3, so position in the path
  // alone does not decide. The empty path must give no form.
  const std::vector<Case> cases = {
      {"/Library/Audio/Plug-Ins/Components/Dobrix.component/Contents/MacOS/Dobrix", "AUv2"},
      {"/Applications/Dobrix.app/Contents/PlugIns/Dobrix.appex/Contents/MacOS/Dobrix", "AUv3"},
      {"/home/u/.vst3/Dobrix.vst3/Contents/x86_64-linux/Dobrix.so", "VST3"},
      {"/home/u/.clap/Dobrix.vst3/in.clap/Dobrix.so", "VST3"},  // the earlier entry wins
      {"/plugins/X.APPEX/lib.so", "AUv3"},
      {"/home/u/.clap/Dobrix.clap", "CLAP"},
      {"/home/u/.vst/Dobrix.so", "VST2"},
      {"/usr/lib/lv2/dobrix.lv2/dobrix.so", "LV2"},
      {"/aax/Dobrix.aaxplugin/Contents/Dobrix", "AAX"},
      {"/usr/local/bin/dobrix", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(bundle_mode(c.path), c.form) << c.path;
}

TEST(About, ThisTestProgramRunsStandalone) {
  const std::optional<std::string> image = image_path_unix();
  ASSERT_TRUE(image);
  // This ties the test to the name of its binary: renaming the test target makes it fail.
  EXPECT_NE(image->find("dobrix_strings_tests"), std::string::npos) << *image;
  EXPECT_EQ(plugin_mode(), "standalone");
}

}  // namespace
}  // namespace dobrix::strings::about
