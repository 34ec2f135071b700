/*
 * Runs the editor's host object against a fake standalone link and a logging bridge, and checks
 * what it answers and what it passes on. A test shapes the fake's state, calls the host, then
 * compares the return values with the calls that the fake or the bridge recorded. Without an
 * installed link the host behaves as in the plug-in build; with one it reaches the fake's output
 * and MIDI controllers. Other tests follow parameter edits to the bridge, glides to their
 * mailboxes and remembered choices to the settings file in the test's own home.
 */
#include "instrument/plugin/varne_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "instrument/core/support_dir.h"
#include "instrument/plugin/standalone_prefs.h"
#include "instrument/plugin/testing/editor_context.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/plugin/tests/temp_home.h"

// The fixture takes the class's name, so that the tests read VarneHost.*; it lives in a namespace
// of its own and names the class in full.
namespace dobrix::host_tests {
namespace {

using testing::BridgeCall;
using testing::FakeLinkState;
using Sizes = std::vector<std::optional<uint32_t>>;

// Builds the host on a context that editor_ owns, so editor_ has to be declared, and thus
// constructed, before host_.
class VarneHost : public TempHomeTest {
 protected:
  // A test may leave the fake installed by pointer. It is taken out here, before the link_ member
  // is destroyed, so that no later lookup reaches a dead object.
  void TearDown() override {
    install_standalone_link(nullptr);
    TempHomeTest::TearDown();
  }

  testing::EditorContext editor_ = testing::EditorContext::make();
  dobrix::VarneHost host_{editor_.context};
  testing::FakeLink link_;
};

// What the settings page sees without the standalone's controllers: the plug-in build (no link)
// and the program before its audio and MIDI have started.
TEST_F(VarneHost, AnswersWithoutControllers) {
  struct Answers {
    const char* name;
    bool linked;
    std::vector<std::string> midi_devices;
    std::vector<std::string> audio_devices;
    std::vector<uint32_t> rates;
    Sizes sizes;
  };
  // The lists are filled although both controllers are missing, which shows that device lists come
  // from the link itself. With no current device, rates and sizes are those stored under the empty
  // key, the default device.
  link_.with([](FakeLinkState& s) {
    s.has_output = false;
    s.has_midi = false;
    s.devices = {"Speakers", {"Speakers", "USB"}};
    s.rates[std::nullopt] = {44100, 48000};
    s.sizes[std::nullopt] = {std::nullopt, 256};
    s.midi_devices = {"Keys"};
  });
  // Even with no link the buffer sizes hold one entry, the empty one that stands for the default,
  // while the other lists are empty.
  const std::vector<Answers> cases = {
      {"plug-in", false, {}, {}, {}, {std::nullopt}},
      {"program", true, {"Keys"}, {"Speakers", "USB"}, {44100, 48000}, {std::nullopt, 256}},
  };
  for (const Answers& c : cases) {
    install_standalone_link(c.linked ? &link_ : nullptr);
    EXPECT_FALSE(host_.midi_input_available()) << c.name;
    EXPECT_EQ(host_.midi_devices(), c.midi_devices) << c.name;
    EXPECT_EQ(host_.midi_device(), std::nullopt) << c.name;
    EXPECT_FALSE(host_.audio_output_available()) << c.name;
    EXPECT_EQ(host_.audio_devices(), c.audio_devices) << c.name;
    EXPECT_EQ(host_.audio_device(), std::nullopt) << c.name;
    EXPECT_EQ(host_.audio_sample_rate(), 48000u) << c.name;
    EXPECT_EQ(host_.audio_sample_rates(), c.rates) << c.name;
    EXPECT_EQ(host_.audio_buffer_size(), std::nullopt) << c.name;
    EXPECT_EQ(host_.audio_buffer_sizes(), c.sizes) << c.name;
    EXPECT_EQ(host_.audio_device_channels(), 2u) << c.name;
    EXPECT_EQ(host_.audio_left_channel(), 0u) << c.name;
    EXPECT_EQ(host_.audio_right_channel(), 1u) << c.name;

    // Setters without a controller must drop the request. The second row proves it, because there
    // the link is installed and would have recorded a call.
    host_.set_midi_device(std::string("Keys"));
    host_.set_midi_channel(3);
    host_.set_audio_device(std::string("USB"));
    host_.set_audio_sample_rate(44100);
    host_.set_audio_buffer_size(256);
    host_.set_audio_left_channel(1);
    host_.set_audio_right_channel(0);
    EXPECT_EQ(link_.take_calls(), std::vector<std::string>{}) << c.name;
  }
}

// Values, lists and commands all pass through the controllers here. The lists are stored under USB
// alone, so asking for the default device's would not give them.
TEST_F(VarneHost, ControllersThroughTheLink) {
  link_.with([](FakeLinkState& s) {
    s.output_device = "USB";
    s.sample_rate = 96000;
    s.buffer = 128;
    s.rates[std::string("USB")] = {48000, 96000};
    s.sizes[std::string("USB")] = {std::nullopt, 64, 128};
    s.midi_device = "Keys";
  });
  testing::LinkInstalled installed(link_);
  EXPECT_TRUE(host_.midi_input_available());
  EXPECT_TRUE(host_.audio_output_available());
  EXPECT_EQ(host_.midi_device(), std::optional<std::string>("Keys"));
  EXPECT_EQ(host_.audio_device(), std::optional<std::string>("USB"));
  EXPECT_EQ(host_.audio_sample_rate(), 96000u);
  EXPECT_EQ(host_.audio_buffer_size(), std::optional<uint32_t>(128));
  // The current device's lists, not the default one's.
  EXPECT_EQ(host_.audio_sample_rates(), (std::vector<uint32_t>{48000, 96000}));
  EXPECT_EQ(host_.audio_buffer_sizes(), (Sizes{std::nullopt, 64, 128}));

  // The fake's device has two channels here, so a request for channel 7 arrives as 1, the last
  // index.
  host_.set_audio_left_channel(7);
  // The host counts MIDI channels from 1 and the link from 0, so 16 arrives as 15. Zero means all
  // channels, and 200 is held to 15.
  host_.set_midi_channel(16);
  host_.set_midi_channel(0);
  host_.set_midi_channel(200);
  host_.set_audio_device(std::nullopt);
  host_.set_audio_buffer_size(std::nullopt);
  host_.set_midi_device(std::string("*"));
  // In the order of the setters above; the fake logs an empty choice as none.
  const std::vector<std::string> calls = {
      "output.set_left_channel(1)", "midi.set_channel(15)",    "midi.set_channel(all)",
      "midi.set_channel(15)",       "output.set_device(none)", "output.set_buffer_size(none)",
      "midi.set_device(*)"};
  EXPECT_EQ(link_.take_calls(), calls);
  // Left on channel 1, right kept.
  EXPECT_EQ(host_.audio_left_channel(), 1u);
  EXPECT_EQ(host_.audio_right_channel(), 1u);
}

// Channel indexes are held to the device both when read and when set, whatever the controller has
// stored.
TEST_F(VarneHost, ChannelsAreHeldToTheDevice) {
  struct Held {
    std::size_t channels;
    uint32_t left, right;
    std::size_t read_left, read_right;
    std::size_t set;
    std::string set_call;
  };
  // With 2 channels the stored 5 and 9 both read as 1. With 8 channels 5 and 6 pass unchanged, and
  // 7 is just allowed. With 0 channels the answer is 0, not a wrapped 0 - 1.
  const std::vector<Held> cases = {
      {2, 5, 9, 1, 1, 7, "output.set_right_channel(1)"},
      {8, 5, 6, 5, 6, 7, "output.set_right_channel(7)"},
      {0, 3, 4, 0, 0, 2, "output.set_right_channel(0)"},
  };
  testing::LinkInstalled installed(link_);
  for (const Held& c : cases) {
    link_.with([&](FakeLinkState& s) {
      s.channels = c.channels;
      s.left = c.left;
      s.right = c.right;
    });
    EXPECT_EQ(host_.audio_left_channel(), c.read_left) << c.channels;
    EXPECT_EQ(host_.audio_right_channel(), c.read_right) << c.channels;
    host_.set_audio_right_channel(c.set);
    // Exactly one call also shows that the two reads above corrected only their answers and sent
    // nothing to the controller.
    EXPECT_EQ(link_.take_calls(), std::vector<std::string>{c.set_call}) << c.channels;
  }
}

TEST_F(VarneHost, TransportSizeAndGestures) {
  // No transport has been set yet, so the tempo reads 0 and nothing plays.
  EXPECT_EQ(host_.host_bpm(), 0.0f);
  EXPECT_FALSE(host_.host_playing());
  varne::TransportInfo transport;
  transport.tempo = 120.0;
  transport.playing = true;
  editor_.log->transport = transport;
  EXPECT_EQ(host_.host_bpm(), 120.0f);
  EXPECT_TRUE(host_.host_playing());

  host_.set_editor_size(1577, 1039);
  EXPECT_EQ(editor_.log->resizes, (std::vector<std::pair<uint32_t, uint32_t>>{{1577, 1039}}));

  const ParamKey cutoff = ParamKey::filter_freq(0, 0);
  host_.begin(cutoff);
  // The host takes a plain value and the bridge receives a normalized one: 632.455532 arrives as
  // 0.5, within rounding. This is why the Set entry is compared field by field and the other two
  // whole.
  host_.set_plain(cutoff, 632.455532);
  host_.end(cutoff);
  ASSERT_EQ(editor_.log->calls.size(), 3u);
  EXPECT_EQ(editor_.log->calls[0], (BridgeCall{BridgeCall::Op::Begin, cutoff.id(), 0.0}));
  EXPECT_EQ(editor_.log->calls[1].op, BridgeCall::Op::Set);
  EXPECT_EQ(editor_.log->calls[1].id, cutoff.id());
  EXPECT_NEAR(editor_.log->calls[1].value, 0.5, 1e-6);
  EXPECT_EQ(editor_.log->calls[2], (BridgeCall{BridgeCall::Op::End, cutoff.id(), 0.0}));
  // The standalone-like bridge set the parameter at once; plain reads it back.
  EXPECT_NEAR(host_.plain(cutoff), 632.455532, 1e-3);
  // The tolerance is wider than for plain because this value is a float.
  EXPECT_NEAR(host_.cutoff(0, 0), 632.455532f, 1e-2f);
  EXPECT_TRUE(host_.automates());
}

// Neither key has a parameter behind it. Both directions must throw, and set_plain must do so
// before the bridge hears of the edit.
TEST_F(VarneHost, AKeyWithoutEntryFails) {
  for (const ParamKey key : {ParamKey::mod_amount(6, 0), ParamKey::level(9)}) {
    // Caught by hand because EXPECT_THROW checks the type but not the text, and the text is what
    // the editor reports.
    try {
      host_.plain(key);
      ADD_FAILURE() << "plain did not throw";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "no entry found for key");
    }
    EXPECT_THROW(host_.set_plain(key, 1.0), std::out_of_range);
  }
  EXPECT_TRUE(editor_.log->calls.empty());
}

TEST_F(VarneHost, GlidesGoToTheMailboxes) {
  GlideMail& mail = editor_.params->glides;
  std::array<int32_t, kSoundMacros> sound{};
  sound[0] = 100;
  host_.glide_sound(6, sound, 2.0);
  // Sound 6 is past the last one, so its order is dropped. All mailboxes are checked, in case it
  // landed in another sound's.
  for (std::size_t s = 0; s < kSounds; ++s) EXPECT_EQ(mail.take_sound(s), std::nullopt) << s;
  host_.glide_sound(5, sound, 2.0);
  // Taking the order returns both the targets and the length as posted.
  EXPECT_EQ(mail.take_sound(5), (SoundGlideOrder{sound, 2.0}));

  std::array<int32_t, kKitMacros> kit{};
  kit[15] = 7;
  // A length of zero is still a valid order and must arrive.
  host_.glide_global(kit, 0.0);
  EXPECT_EQ(mail.take_global(), (KitGlideOrder{kit, 0.0}));
}

// Each call must keep what the earlier ones stored, as all five write to the same file.
TEST_F(VarneHost, RememberWritesTheSettingsFile) {
  // Also in the plug-in build, without a link.
  host_.remember_audio_device(std::string("USB"));
  host_.remember_sample_rate(96000);
  host_.remember_buffer(std::nullopt);
  host_.remember_audio_route(2, 3);
  host_.remember_midi_device(std::string("*"));
  // The device, the buffer and the MIDI choice carry a flag; the sample rate and the route do not.
  // The buffer was chosen as the default, so its flag is set and its value stays empty.
  standalone_prefs::Prefs expected;
  expected.audio_device_chosen = true;
  expected.audio_device = "USB";
  expected.sample_rate = 96000;
  expected.buffer_chosen = true;
  expected.left = 2;
  expected.right = 3;
  expected.midi_chosen = true;
  expected.midi_device = "*";
  // Read straight from the file in the support folder, so the check does not depend on the host.
  varne::Fallible<standalone_prefs::Prefs> read =
      standalone_prefs::load(*support_dir() / "standalone.json");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value(), expected);
}

}  // namespace
}  // namespace dobrix::host_tests
