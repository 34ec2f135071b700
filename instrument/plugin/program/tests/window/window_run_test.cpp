#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/fake_midi_layer.h"
#include "framework/standalone/tests/x11/window_probe.h"
#include "framework/standalone/verbose.h"
#include "framework/standalone/windowed.h"
#include "framework/utils/home_dir.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/plugin/varne_runtime.h"

// The window run in-process with the instrument's own runtime and editor, under its own X server.

namespace dobrix::varne_standalone::windowed {
namespace {

class StandaloneWindow : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    varne::set_home_for_tests(home_.string());
  }
  void TearDown() override {
    cli::set_verbose(false);
    varne::clear_home_for_tests();
    TempHomeTest::TearDown();
  }
};

// The whole window run over the fake device layers: when the window closes, the run drops the
// audio handles, says goodbye and returns.
TEST_F(StandaloneWindow, ClosingTheWindowEndsTheRun) {
  auto audio = std::make_shared<testing::FakeAudioLayer>();
  audio->add(testing::FakeAudioLayer::output_device("Speakers"));
  audio->set_default_output(0);
  Layers layers{audio, std::make_shared<FakeMidiLayer>()};
  cli::Options options;
  options.verbose = true;
  cli::set_verbose(true);

  int frames = 0;
  ::testing::internal::CaptureStderr();
  run<HotShellWrapper>(options, layers, [&](varne::ShellWindow& window) {
    Probe::add_to(window, [&](int frame) {
      frames = frame;
      return true;
    });
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(err.starts_with("Plugin: Dobrix\nCategory: instrument\n")) << err;
  EXPECT_TRUE(err.ends_with("Goodbye!\n")) << err;
  EXPECT_EQ(audio->requests().size(), 1u);
}

}  // namespace
}  // namespace dobrix::varne_standalone::windowed
