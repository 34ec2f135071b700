#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/fake_midi_layer.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/plugin/dobrix_ui.h"
#include "instrument/plugin/plugin_editor.h"
#include "instrument/plugin/program/program_link.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/plugin/tests/dobrix_ui_fixture.h"
#include "instrument/ui/theme/theme.h"

// The editor's device lists in the program: the settings page with its lists open, frame after
// frame, over scripted device layers that note the thread of every enumeration.

namespace dobrix {
namespace {

namespace vs = varne_standalone;
using namespace std::chrono_literals;

// The program's device lists over the given layers, with controllers from a fake (the real ones
// are process-wide and need a running stream).
class ListsLink final : public StandaloneLink {
 public:
  ListsLink(vs::Layers layers, const testing::FakeLink& controllers)
      : lists_({}, std::move(layers)), controllers_(controllers) {}

  const std::vector<std::string>& args() const override { return controllers_.args(); }
  std::unique_ptr<const OutputLink> output() const override { return controllers_.output(); }
  std::unique_ptr<const MidiLink> midi() const override { return controllers_.midi(); }
  OutputDevices list_output_devices() const override { return lists_.list_output_devices(); }
  std::vector<uint32_t> supported_output_sample_rates(
      const std::optional<std::string>& device) const override {
    return lists_.supported_output_sample_rates(device);
  }
  std::vector<std::optional<uint32_t>> supported_output_buffer_sizes(
      const std::optional<std::string>& device) const override {
    return lists_.supported_output_buffer_sizes(device);
  }
  std::vector<std::string> refresh_midi_devices() const override {
    return lists_.refresh_midi_devices();
  }
  void refresh_device_lists() const override { lists_.refresh_device_lists(); }
  void request_device_refresh() const override { lists_.request_device_refresh(); }
  void filter_midi_channel(std::optional<uint8_t> channel) const override {
    controllers_.filter_midi_channel(channel);
  }

 private:
  ProgramLink lists_;
  const testing::FakeLink& controllers_;
};

class DeviceListFrames : public testing::DobrixUiFixture {
 protected:
  void SetUp() override {
    testing::DobrixUiFixture::SetUp();
    // The link has controllers, so the first frame starts the settings watcher, which is never
    // stopped and reads this home's settings for the rest of the process.
    keep_home_for_process();
    audio_->add(vs::testing::FakeAudioLayer::output_device("Speakers"));
    audio_->add(vs::testing::FakeAudioLayer::output_device("USB Box"));
    audio_->set_default_output(0);
    midi_->add_source("Keys");
    midi_->add_source("Pads");
    controllers_.with([](testing::FakeLinkState& s) { s.midi_device = "*"; });
    link_ = std::make_unique<ListsLink>(vs::Layers{audio_, midi_}, controllers_);
    install_standalone_link(link_.get());
    ui_ = make_ui(100);
  }
  void TearDown() override {
    install_standalone_link(nullptr);
    testing::DobrixUiFixture::TearDown();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i)
      screen_.frame([&](varne::Ui& root) { ui_->ui(root, editor_.context); });
  }
  std::optional<std::pair<float, float>> find(const std::string& text) {
    for (const varne::PaintOp& op : screen_.ops()) {
      if (op.kind == varne::PaintOp::Kind::Text && op.text.starts_with(text)) {
        return std::pair{(op.rect.x0 + op.rect.x1) * 0.5f, (op.rect.y0 + op.rect.y1) * 0.5f};
      }
    }
    return std::nullopt;
  }
  void click(const std::string& text) {
    const auto at = find(text);
    ASSERT_TRUE(at) << "no text " << text;
    screen_.click(at->first, at->second);
    frames(3);  // the press, the release, and a frame that shows what the click did
  }
  // Frames until the open list shows the text (the cache fills in the background).
  bool shows(const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      frames(1);
      if (find(text)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::size_t enumerations_here() const {
    const std::thread::id here = std::this_thread::get_id();
    return audio_->enumerations_on(here) + midi_->enumerations_on(here);
  }

  std::shared_ptr<vs::testing::FakeAudioLayer> audio_ =
      std::make_shared<vs::testing::FakeAudioLayer>();
  std::shared_ptr<vs::FakeMidiLayer> midi_ = std::make_shared<vs::FakeMidiLayer>();
  testing::FakeLink controllers_;
  std::unique_ptr<ListsLink> link_;
  varne::testing::UiHarness screen_{theme::BASE_WIDTH, theme::BASE_HEIGHT};
  std::unique_ptr<DobrixUi> ui_;
};

TEST_F(DeviceListFrames, OpenListsNeverEnumerateOnTheEditorThread) {
  frames(2);
  click("[settings]");
  ASSERT_EQ(ui_->view().page, 2);

  click("system default");
  ASSERT_TRUE(shows("USB Box")) << "the output list never showed the cached devices";
  frames(200);
  EXPECT_TRUE(find("Speakers"));

  click("all");  // the MIDI device selector
  ASSERT_TRUE(shows("Pads")) << "the MIDI list never showed the cached sources";
  frames(200);

  EXPECT_EQ(enumerations_here(), 0u);
  // The lists did look at the devices, elsewhere, and not once a frame.
  EXPECT_GE(audio_->devices_calls(), 1u);
  EXPECT_LE(audio_->devices_calls(), 30u);
}

}  // namespace
}  // namespace dobrix
