#include "framework/standalone/run_with.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/preset_paths.h"
#include "framework/core/static_shell.h"
#include "framework/core/tests/stub_logic.h"
#include "framework/standalone/jack_lister.h"
#include "framework/standalone/rtaudio_layer.h"
#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/fake_midi_layer.h"
#include "framework/utils/home_dir.h"

namespace dobrix::varne_standalone {
namespace {

namespace fs = std::filesystem;
using Shell = varne::StaticShell<varne::stub::StubLogic, varne::stub::RecordingParams>;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A launch over scripted devices with the given arguments and no environment.
struct FakeLaunch {
  std::shared_ptr<testing::FakeAudioLayer> audio = std::make_shared<testing::FakeAudioLayer>();
  std::shared_ptr<FakeMidiLayer> midi = std::make_shared<FakeMidiLayer>();

  Launch with(std::vector<std::string> args) const {
    return Launch{std::move(args), [](const std::string&) { return std::optional<std::string>(); },
                  Layers{audio, midi}};
  }
};

struct Printed {
  std::string out;
  std::string err;
};

Printed run_capturing(const Launch& launch, Defaults defaults = {}) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  run_with<Shell>(defaults, launch);
  Printed printed;
  printed.out = ::testing::internal::GetCapturedStdout();
  printed.err = ::testing::internal::GetCapturedStderr();
  return printed;
}

class RunWith : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("dobrix-run-with-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    varne::set_home_for_tests(home_.string());
  }
  void TearDown() override {
    cli::set_verbose(false);
    varne::clear_home_for_tests();
    fs::remove_all(home_);
  }

  fs::path home_;
  FakeLaunch fake_;
};

TEST_F(RunWith, FirstModeFollowsTheFixedOrder) {
  struct Case {
    std::vector<std::string> args;
    Mode expected;
  };
  const std::vector<Case> cases = {
      {{}, Mode::Window},
      {{"--headless"}, Mode::Headless},
      {{"--headless", "--list-bus-layouts"}, Mode::ListBusLayouts},
      {{"--list-bus-layouts", "--list-presets"}, Mode::ListPresets},
      {{"--list-presets", "--list-midi", "--headless"}, Mode::ListMidi},
      {{"--list-midi", "--list-devices"}, Mode::ListDevices},
  };
  for (const Case& c : cases) {
    std::ostringstream usage;
    auto parsed = cli::parse(
        c.args, [](const std::string&) { return std::nullopt; }, usage);
    ASSERT_TRUE(parsed) << ::testing::PrintToString(c.args);
    EXPECT_EQ(first_mode(parsed.value()), c.expected) << ::testing::PrintToString(c.args);
  }
}

TEST_F(RunWith, LaunchSwitchesTakeOptionThenAuthorDefault) {
  using B = std::optional<bool>;
  struct Case {
    B option;
    B author;
    B expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, true, true},
      {std::nullopt, false, false},
      {false, true, false},
      {true, false, true},
      {true, std::nullopt, true},
  };
  for (const Case& c : cases) {
    cli::Options options;
    options.input_enabled = c.option;
    options.output_enabled = c.option;
    settle_launch_switches(options, Defaults{c.author, c.author});
    EXPECT_EQ(options.input_enabled, c.expected)
        << ::testing::PrintToString(c.option) << " / " << ::testing::PrintToString(c.author);
    EXPECT_EQ(options.output_enabled, c.expected)
        << ::testing::PrintToString(c.option) << " / " << ::testing::PrintToString(c.author);
  }
}

TEST_F(RunWith, BusLayoutListing) {
  std::ostringstream out;
  varne::BusLayout side_chain = varne::BusLayout{}.with_output("Main", varne::ChannelKind::Stereo);
  side_chain.inputs.push_back({varne::ChannelKind::Mono, 0, "Side"});
  side_chain.inputs.push_back({varne::ChannelKind::Explicit, 3, "Surround"});
  list_bus_layouts({varne::BusLayout{}.with_output("Main", varne::ChannelKind::Stereo), side_chain},
                   out);
  EXPECT_EQ(out.str(), "0: 0 in / 2 out\n1: 4 in / 2 out\n");
}

TEST_F(RunWith, HelpPrintsUsageAndReturnsEvenWithUnknownArguments) {
  const std::string golden = read_file("usage.golden");
  ASSERT_FALSE(golden.empty());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--help", "--bogus"}, {"--bogus", "-h"}}) {
    const Printed printed = run_capturing(fake_.with(args));
    EXPECT_EQ(printed.out, golden) << ::testing::PrintToString(args);
    EXPECT_EQ(printed.err, "") << ::testing::PrintToString(args);
  }
  EXPECT_EQ(fake_.audio->devices_calls(), 0u);
}

TEST_F(RunWith, OptionErrorExitsWithStatus2) {
  EXPECT_EXIT(run_with<Shell>({}, fake_.with({"--buffer", "abc"})), ::testing::ExitedWithCode(2),
              "^Error: --buffer: failed to parse 'abc': invalid digit found in string\n"
              "Run with --help for usage.\n$");
  EXPECT_EXIT(run_with<Shell>({}, fake_.with({"--headless", "--nope"})),
              ::testing::ExitedWithCode(2), "^Error: unknown arguments: .*\nRun with --help");
}

// A variable that cannot be read is left out, and said so with -v only.
TEST_F(RunWith, IgnoredVariablesAreNamedWithVerbose) {
  for (const bool verbose : {false, true}) {
    Launch launch = fake_.with({"--list-bus-layouts"});
    launch.env = [verbose](const std::string& name) -> std::optional<std::string> {
      if (name == "VARNE_STANDALONE_SAMPLE_RATE") return "abc";
      if (name == "VARNE_STANDALONE_VERBOSE" && verbose) return "1";
      return std::nullopt;
    };
    const Printed printed = run_capturing(launch);
    EXPECT_EQ(printed.out, "0: 0 in / 2 out\n");
    EXPECT_EQ(printed.err, verbose ? "VARNE_STANDALONE_SAMPLE_RATE: ignoring 'abc' (invalid digit "
                                     "found in string)\n"
                                   : "");
  }
}

// Without an output device both runs end in the audio start-up, before any window exists.
TEST_F(RunWith, RunsWithoutOutputDeviceExitWithStatus1) {
  EXPECT_EXIT(
      run_with<Shell>({}, fake_.with({"--headless"})), ::testing::ExitedWithCode(1),
      "^Error: no default audio output device. Plug in or enable an output, then retry.\n$");
  EXPECT_EXIT(
      run_with<Shell>({}, fake_.with({})), ::testing::ExitedWithCode(1),
      "^Error: no default audio output device. Plug in or enable an output, then retry.\n$");
}

bool has_sound_card() {
  const std::string cards = read_file("/proc/asound/cards");
  return !cards.empty() && cards.find("no soundcards") == std::string::npos;
}

// The real device layer over a stand-in for libjack's client open: a JACK server that is there
// but does not answer is said so, not taken for a missing device (and no ALSA device is picked
// behind the user's back); with no server at all the ALSA answer stands.
TEST_F(RunWith, AJackServerThatDoesNotAnswerIsNamed) {
  struct Case {
    const char* name;
    jack_status_t status;
    std::vector<std::string> args;
    std::string pattern;
  };
  const auto no_answer = jack_status_t(JackFailure | JackServerError);
  const std::vector<Case> cases = {
      {"not answering",
       no_answer,
       {"--headless"},
       "^Error: JACK server \"[^\"]*\" did not answer: communication with the server failed\n$"},
      // The retries pause 750 ms in all: on a loaded machine they can outlast the wait notice's
      // 1 s, so the notice may come first.
      {"not answering, verbose",
       no_answer,
       {"--headless", "-v"},
       "^(Waiting for the JACK server to answer\\.\\.\\.\n)?"
       "Audio back end: JACK \\(the server did not answer\\)\n"
       "Error: JACK server \"[^\"]*\" did not answer: communication with the server failed\n$"},
      {"not answering, named output",
       no_answer,
       {"--headless", "--output", "system"},
       "^Error: JACK server \"[^\"]*\" did not answer: communication with the server failed\n$"},
      {"no server",
       jack_status_t(JackFailure | JackServerFailed),
       {"--headless", "-v"},
       "^Audio back end: ALSA \\(no JACK server\\)\n"
       "Error: no default audio output device. Plug in or enable an output, then retry.\n$"},
  };
  for (const Case& c : cases) {
    if (c.status & JackServerFailed && has_sound_card()) continue;  // ALSA would find a device
    auto opens = std::make_shared<int>(0);
    auto lister = std::make_shared<JackLister>(
        "dobrix-test", [status = c.status, opens](const char*, jack_status_t* out) {
          ++*opens;
          *out = status;
          return static_cast<jack_clients::Client*>(nullptr);
        });
    Launch launch = fake_.with(c.args);
    launch.layers.audio = std::make_shared<RtAudioLayer>("dobrix-test", lister);
    EXPECT_EXIT(run_with<Shell>({}, launch), ::testing::ExitedWithCode(1), c.pattern) << c.name;
  }
}

// A JACK server that never answers (a stand-in for libjack's client open that does not return):
// the start gives up at the opening's deadline with the server named, in either run, rather than
// waiting for ever; the blocked open is left behind.
TEST_F(RunWith, AStuckJackServerEndsTheStartAtItsDeadline) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string pattern;
  };
  const std::string error =
      "Error: JACK server \"[^\"]*\" did not answer: still waiting after 5 s\n";
  const std::vector<Case> cases = {
      {"headless", {"--headless"}, "^" + error + "$"},
      {"headless, verbose",
       {"--headless", "-v"},
       "^Waiting for the JACK server to answer\\.\\.\\.\n"
       "Audio back end: JACK \\(the server did not answer\\)\n" +
           error + "$"},
      {"window", {}, "^" + error + "$"},
  };
  // Far past the deadline; the start never sees it return.
  const auto hang = 60s;
  // The forked start writes when it began, so that what the fork and a sanitizer build on a busy
  // machine take before it is not counted.
  const fs::path began = home_ / "began";
  const auto mark_began = [&] {
    std::ofstream(began) << std::chrono::steady_clock::now().time_since_epoch().count();
  };
  for (const Case& c : cases) {
    auto lister =
        std::make_shared<JackLister>("dobrix-test", [hang](const char*, jack_status_t* status) {
          std::this_thread::sleep_for(hang);
          *status = jack_status_t(JackFailure | JackServerError);
          return static_cast<jack_clients::Client*>(nullptr);
        });
    Launch launch = fake_.with(c.args);
    launch.layers.audio = std::make_shared<RtAudioLayer>("dobrix-test", lister);
    fs::remove(began);
    EXPECT_EXIT((mark_began(), run_with<Shell>({}, launch)), ::testing::ExitedWithCode(1),
                c.pattern)
        << c.name;
    const auto ended = std::chrono::steady_clock::now();
    std::istringstream written(read_file(began));
    std::chrono::steady_clock::rep ticks = 0;
    ASSERT_TRUE(written >> ticks) << c.name;
    // The whole deadline waited out once: one waited twice is caught.
    const auto took =
        ended - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
    EXPECT_GE(took, JackLister::kOpenDeadline) << c.name;
    EXPECT_LT(took, 2 * JackLister::kOpenDeadline) << c.name;
  }
}

// Only the first mode runs: listings start no audio and open no stream, whatever follows them.
TEST_F(RunWith, ListingModesRunAloneAndOpenNoStream) {
  fake_.audio->add(testing::FakeAudioLayer::output_device("Speakers"));
  fake_.audio->set_default_output(0);
  fake_.midi->add_source("Pads");
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--list-bus-layouts", "--headless"}, "0: 0 in / 2 out\n", ""},
      {{"--list-midi", "--headless"}, "MIDI inputs\n  Pads\n", ""},
      {{"--list-presets", "--headless"},
       "",
       "no presets for Stub\n(user presets would live in " +
           varne::user_preset_root("Stubworks", "Stub", std::nullopt)->string() + ")\n"},
  };
  for (const Case& c : cases) {
    const Printed printed = run_capturing(fake_.with(c.args));
    EXPECT_EQ(printed.out, c.out) << ::testing::PrintToString(c.args);
    EXPECT_EQ(printed.err, c.err) << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(fake_.audio->devices_calls(), 0u);

  const Printed devices = run_capturing(fake_.with({"--list-devices", "--headless"}));
  EXPECT_NE(devices.out.find("Speakers (default)"), std::string::npos) << devices.out;
  EXPECT_TRUE(fake_.audio->requests().empty());
}

}  // namespace
}  // namespace dobrix::varne_standalone
