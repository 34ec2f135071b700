#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "instrument/core/support_dir.h"
#include "instrument/plugin/standalone_prefs.h"
#include "instrument/plugin/testing/fake_link.h"
#include "instrument/plugin/tests/temp_home.h"

// One pass of the settings watcher at a time, against a fake standalone: the file as the test
// writes it, the devices and controllers as the fake answers them.

namespace dobrix {
namespace {

namespace fs = std::filesystem;
using testing::FakeLinkState;
using Calls = std::vector<std::string>;

constexpr const char* kPinVariables[] = {"VARNE_STANDALONE_OUTPUT", "VARNE_STANDALONE_SAMPLE_RATE",
                                         "VARNE_STANDALONE_BUFFER", "VARNE_STANDALONE_MIDI_INPUT"};

// Two outputs and the default one, each with its own rates and sizes.
void two_outputs(FakeLinkState& s) {
  s.devices = {"Speakers", {"Speakers", "USB"}};
  s.rates[std::string("Speakers")] = {44100, 48000};
  s.rates[std::string("USB")] = {48000, 96000};
  s.sizes[std::string("Speakers")] = {std::nullopt, 256, 512};
  s.sizes[std::string("USB")] = {std::nullopt, 64, 128};
  s.rates[std::string("HDMI")] = {48000};
  s.sizes[std::string("HDMI")] = {std::nullopt, 1024};
}

struct WatchPass {
  std::function<void(FakeLinkState&)> before;  // may be empty
  Calls calls;
  bool reported = false;  // the read message is printed
};

struct WatchCase {
  const char* name;
  std::string file;
  std::function<void(FakeLinkState&)> setup;
  std::vector<WatchPass> passes;
  const char* pin_variable = nullptr;  // set to "" for the case
};

class FollowPrefs : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    for (const char* variable : kPinVariables) unsetenv(variable);
  }
  void TearDown() override {
    install_standalone_link(nullptr);
    TempHomeTest::TearDown();
  }

  void write(const std::string& text) {
    const fs::path file = *support_dir() / "standalone.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }

  void run(const WatchCase& c) {
    testing::FakeLink link;
    link.with([&](FakeLinkState& s) { c.setup(s); });
    install_standalone_link(&link);
    standalone_prefs::forget_aim_for_tests();
    if (c.pin_variable) setenv(c.pin_variable, "", 1);
    write(c.file);
    for (std::size_t i = 0; i < c.passes.size(); ++i) {
      const WatchPass& pass = c.passes[i];
      if (pass.before) link.with(pass.before);
      ::testing::internal::CaptureStderr();
      standalone_prefs::follow_prefs();
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(link.take_calls(), pass.calls) << c.name << ", pass " << i + 1;
      EXPECT_EQ(err.starts_with("dobrix: could not read standalone settings: "), pass.reported)
          << c.name << ", pass " << i + 1 << ": " << err;
    }
    EXPECT_EQ(link.state().under_file_lock, 0) << c.name;
    if (c.pin_variable) unsetenv(c.pin_variable);
    install_standalone_link(nullptr);
  }
};

TEST_F(FollowPrefs, Table) {
  const std::vector<WatchCase> cases = {
      {"the default device is followed, rate and buffer once",
       R"({"audio_device_chosen": true, "audio_device": null, "sample_rate": 44100,
           "buffer_chosen": true, "buffer": 512})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.output_device = "USB";
       },
       {{{},
         {"output.set_device(none)", "output.set_sample_rate(44100)",
          "output.set_buffer_size(512)"}},
        {[](FakeLinkState& s) { s.output_device = "USB"; }, {"output.set_device(none)"}},
        {{}, {}}}},

      {"a missing device aims at the default, and is taken when it comes back",
       R"({"audio_device_chosen": true, "audio_device": "HDMI", "sample_rate": 48000,
           "buffer_chosen": true, "buffer": 1024})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.output_device = "Speakers";
         s.sample_rate = 44100;
       },
       {{{}, {"output.set_sample_rate(48000)"}},
        {[](FakeLinkState& s) { s.devices.names.push_back("HDMI"); },
         {"output.set_device(HDMI)", "output.set_buffer_size(1024)"}}}},

      {"without a default device the first listed one is the aim",
       R"({"audio_device_chosen": true, "audio_device": "HDMI", "sample_rate": 96000})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.devices.default_name.reset();
         s.devices.names = {"USB", "Speakers"};
         s.output_device = "Speakers";
       },
       {{{}, {"output.set_device(USB)", "output.set_sample_rate(96000)"}}}},

      {"an option pins the device; rate and buffer are checked against the current one once",
       R"({"audio_device_chosen": true, "audio_device": "USB", "sample_rate": 96000,
           "buffer_chosen": true, "buffer": 64})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.args = {"--output", "Speak"};
         s.output_device = "Speakers";
         s.sample_rate = 22050;
         s.buffer = 256;
       },
       {{{}, {"output.set_sample_rate(44100)", "output.set_buffer_size(none)"}},
        {[](FakeLinkState& s) { s.sample_rate = 22050; }, {}}}},

      {"an empty variable pins the device",
       R"({"audio_device_chosen": true, "audio_device": "USB"})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.output_device = "Speakers";
       },
       {{{}, {}}},
       "VARNE_STANDALONE_OUTPUT"},

      {"a rate the device lacks changes nothing while the current one is offered",
       R"({"audio_device_chosen": true, "audio_device": "USB", "sample_rate": 44100})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.output_device = "USB";
       },
       {{{}, {}}}},

      {"a rate the device lacks picks its first rate when the current one is not offered",
       R"({"audio_device_chosen": true, "audio_device": "USB", "sample_rate": 44100})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.output_device = "USB";
         s.sample_rate = 22050;
       },
       {{{}, {"output.set_sample_rate(48000)"}}}},

      {"a MIDI device that is not there listens to all; null closes the input",
       R"({"midi_chosen": true, "midi_device": "Drum Pads"})",
       [](FakeLinkState& s) {
         s.midi_devices = {"Keys"};
         s.midi_device = "Keys";
       },
       {{{}, {"midi.set_device(*)"}},
        {{}, {}},
        {[](FakeLinkState& s) { s.midi_devices = {}; }, {}}}},

      {"a listed MIDI device is taken, null closes the input",
       R"({"midi_chosen": true, "midi_device": null})",
       [](FakeLinkState& s) {
         s.midi_devices = {"Keys"};
         s.midi_device = "*";
       },
       {{{}, {"midi.set_device(none)"}}, {{}, {}}}},

      {"a MIDI choice is left alone when not chosen or pinned",
       R"({"midi_chosen": false, "midi_device": "Keys"})",
       [](FakeLinkState& s) { s.midi_devices = {"Keys"}; },
       {{{}, {}}}},

      {"the channel pair is applied on every pass",
       R"({"left": 2, "right": 3})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.channels = 8;
       },
       {{{}, {"output.route(2,3)"}},
        {[](FakeLinkState& s) { s.left = 5; }, {"output.route(2,3)"}}}},

      {"an unchanged aim sends only the route",
       R"({"audio_device_chosen": true, "audio_device": "USB", "sample_rate": 96000,
           "buffer_chosen": true, "buffer": 128, "left": 0, "right": 1})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.output_device = "USB";
       },
       {{{}, {"output.set_sample_rate(96000)", "output.set_buffer_size(128)", "output.route(0,1)"}},
        {[](FakeLinkState& s) { s.sample_rate = 48000; }, {"output.route(0,1)"}}}},

      {"a pair beyond the route word is not applied",
       R"({"left": 40000, "right": 1})",
       [](FakeLinkState& s) { two_outputs(s); },
       {{{}, {}}}},

      {"a right channel beyond the route word is not applied",
       R"({"left": 1, "right": 65536})",
       [](FakeLinkState& s) { two_outputs(s); },
       {{{}, {}}}},

      {"a broken file is reported on every pass and applies nothing",
       "{\"left\": 2, \"right\": 3",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.midi_devices = {"Keys"};
       },
       {{{}, {}, true}, {{}, {}, true}}},

      {"no controllers, nothing applied",
       R"({"audio_device_chosen": true, "audio_device": "USB", "left": 2, "right": 3,
           "midi_chosen": true, "midi_device": "*"})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.has_output = false;
         s.has_midi = false;
       },
       {{{}, {}}}},
  };
  for (const WatchCase& c : cases) run(c);
}

TEST_F(FollowPrefs, NoFileChangesNothing) {
  // No file: the defaults choose nothing, not even a route.
  testing::FakeLink link;
  link.with([](FakeLinkState& s) { two_outputs(s); });
  testing::LinkInstalled installed(link);
  standalone_prefs::forget_aim_for_tests();
  standalone_prefs::follow_prefs();
  EXPECT_EQ(link.take_calls(), Calls{});
  EXPECT_FALSE(fs::exists(*support_dir() / "standalone.json"));
}

// A device the user chooses from the settings page: the file's earlier choice, the controller
// set up on it, the user's set and remember, and the one call the controller must see.
struct DeviceChoice {
  const char* name;
  std::string file;
  std::function<void(FakeLinkState&)> setup;
  std::function<void(const testing::FakeLink&)> set;
  std::function<void()> remember;
  Calls picked;
};

const std::vector<DeviceChoice>& device_choices() {
  static const std::vector<DeviceChoice> choices = {
      {"output",
       R"({"audio_device_chosen": true, "audio_device": "Speakers"})",
       [](FakeLinkState& s) {
         two_outputs(s);
         s.output_device = "Speakers";
       },
       [](const testing::FakeLink& link) { link.output()->set_device(std::string("USB")); },
       [] { standalone_prefs::remember_audio_device(std::string("USB")); },
       {"output.set_device(USB)"}},
      {"MIDI",
       R"({"midi_chosen": true, "midi_device": "Keys"})",
       [](FakeLinkState& s) {
         s.has_output = false;
         s.midi_devices = {"Keys", "Pads"};
         s.midi_device = "Keys";
       },
       [](const testing::FakeLink& link) { link.midi()->set_device(std::string("Pads")); },
       [] { standalone_prefs::remember_midi_device(std::string("Pads")); },
       {"midi.set_device(Pads)"}},
  };
  return choices;
}

class FollowPrefsRace : public FollowPrefs {
 protected:
  // The controller settled on the file's earlier choice, its calls taken.
  void settle(testing::FakeLink& link, const DeviceChoice& c) {
    link.with([&](FakeLinkState& s) { c.setup(s); });
    standalone_prefs::forget_aim_for_tests();
    write(c.file);
    standalone_prefs::follow_prefs();
    link.take_calls();
  }
};

// A pass that read the file before the user picked a device lists the devices while the pick
// happens (the settings page sets the device, then remembers it): it must not apply the old
// choice, which the next pass would undo again (two needless reopenings).
TEST_F(FollowPrefsRace, AChoiceMadeDuringAPassIsNotUndone) {
  for (const DeviceChoice& c : device_choices()) {
    SCOPED_TRACE(c.name);
    testing::FakeLink link;
    testing::LinkInstalled installed(link);
    settle(link, c);

    link.with([&](FakeLinkState& s) {
      s.while_listing = [&] {
        c.set(link);
        c.remember();
      };
    });
    standalone_prefs::follow_prefs();
    standalone_prefs::follow_prefs();
    EXPECT_EQ(link.take_calls(), c.picked);
  }
}

// The user's choice takes the choice path (counted, then set) and is remembered after. A watcher
// pass that read the file before it must not apply the old device, whether the choice falls
// between the pass's check and its apply, or its set before the check and its remember after:
// the controller sees the one change the user made, and no pass after undoes it.
TEST_F(FollowPrefsRace, AChoiceIsNeverUndoneForAPass) {
  for (const DeviceChoice& c : device_choices()) {
    // Between the check and the apply: the user's thread chooses while the pass reads the
    // controller's device, and is given time to get through.
    {
      SCOPED_TRACE(std::string(c.name) + ", a choice between the check and the apply");
      testing::FakeLink link;
      testing::LinkInstalled installed(link);
      settle(link, c);

      std::thread user;
      link.with([&](FakeLinkState& s) {
        s.while_reading_current = [&] {
          user = std::thread([&] {
            standalone_prefs::choose([&] { c.set(link); });
            c.remember();
          });
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        };
      });
      standalone_prefs::follow_prefs();
      user.join();
      standalone_prefs::follow_prefs();
      EXPECT_EQ(link.take_calls(), c.picked);
    }
    // The set before the check, the remember after it.
    {
      SCOPED_TRACE(std::string(c.name) + ", a choice set before the check, remembered after");
      testing::FakeLink link;
      testing::LinkInstalled installed(link);
      settle(link, c);

      bool remembered = false;
      link.with([&](FakeLinkState& s) {
        s.while_listing = [&] { standalone_prefs::choose([&] { c.set(link); }); };
        s.while_reading_current = [&] {
          c.remember();
          remembered = true;
        };
      });
      standalone_prefs::follow_prefs();
      link.with([](FakeLinkState& s) { s.while_reading_current = nullptr; });
      if (!remembered) c.remember();
      standalone_prefs::follow_prefs();
      EXPECT_EQ(link.take_calls(), c.picked);
    }
  }
}

}  // namespace
}  // namespace dobrix
