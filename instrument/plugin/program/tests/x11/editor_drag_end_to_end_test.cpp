#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/fnv1a.h"
#include "framework/core/state_envelope.h"
#include "instrument/core/patch.h"
#include "instrument/plugin/bank.h"
#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/spawned.h"
#include "instrument/plugin/program/tests/x11/window_tools.h"
#include "instrument/plugin/varne_runtime.h"
#include "instrument/ui/param/plain_value.h"

// A drag in the running program's editor changes what it plays: a one-sine kit is loaded as a
// state file, a note is recorded, oscillator 1's pitch field is dragged up with xdotool, and the
// same note is recorded again, higher. The program is the test build (DOBRIX_E2E) under the
// test's own X server and the build tree's JACK server.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> drag_tool(const std::vector<std::string>& argv,
                                     std::chrono::milliseconds limit = 15s) {
  return x11_tool(argv, limit);
}

// Pad 0 answers note 48 with oscillator 1 alone, straight to the output, held while the key is;
// no other pad answers 48 (nor 36 or 24, whose ricochet and reversed notes are 48).
Patch one_sine_kit() {
  Patch kit = Patch::initial();
  for (std::size_t p = 0; p < kit.sounds.size(); ++p) {
    Sound& sound = kit.sounds[p];
    sound.note = static_cast<std::uint8_t>(p == 0 ? 48 : 60 + p);
    sound.mods.fill(ModSlot{});
    sound.fm = {};
    for (OscMix& mix : sound.mix) mix = OscMix{};
  }
  Sound& sine = kit.sounds[0];
  sine.osc[0].wave = Wave::Sin;
  sine.osc[0].semitones = 0;
  sine.osc[0].cents = 0;
  sine.osc[0].shape = 0;
  sine.mix[0].dry = 127;
  sine.amp = Adsr{0, 40, 127, 10};
  sine.instability = 0;
  kit.clamp();
  return kit;
}

// The state a host would keep for this kit: the parameters holding its values, and the kit.
std::vector<std::uint8_t> state_of(const Patch& kit) {
  const auto params = DobrixParams::create();
  for (auto& entry : params->entries) entry.param.set_plain(read_plain(kit, entry.key));
  const varne::ParamValues values = params->collect_values();
  const std::string json = Patch::to_json(kit);
  const std::vector<std::uint8_t> blob(json.begin(), json.end());
  return varne::serialize_state(varne::fnv1a64(HotShellWrapper::info_static().bundle_id),
                                values.ids, values.values, blob, blob);
}

// Sign changes of the left channel over [from, to).
long crossings(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  long n = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    n += (samples[2 * (i - 1)] < 0.0f) != (samples[2 * i] < 0.0f) ? 1 : 0;
  }
  return n;
}

double left_rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += double(samples[2 * i]) * samples[2 * i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

TEST(EditorDragE2E, APitchDragRaisesTheNote) {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  ASSERT_TRUE(server && *server) << "runs under the jack_server fixture";
  ASSERT_TRUE(std::getenv("DISPLAY")) << "runs under xvfb-run";

  const ScratchFolder folder("dobrix-drag-e2e-");
  const fs::path home = folder.path / "home";
  const fs::path support = support_at_full_scale(home);
  const fs::path state = folder.path / "one-sine.state";
  {
    const std::vector<std::uint8_t> bytes = state_of(one_sine_kit());
    std::ofstream(state, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  const fs::path recording = folder.path / "recording.f32";
  const std::string client = "dbxdragprobe-" + std::to_string(getpid());
  std::unique_ptr<Spawned> probe;
  const long rate = start_probe(probe, client, recording);
  ASSERT_GT(rate, 0) << (probe ? probe->err() : "the probe did not start");

  std::unique_ptr<Spawned> program = Spawned::start(
      {DOBRIX_E2E, "-v", "--output", client, "--midi-input", client, "--state", state.string()},
      e2e_environment(home));
  ASSERT_TRUE(program);
  const auto stop = [&] {
    program->kill_now();
    probe->close_input();
    probe->wait_exit(5s);
  };
  if (!program->wait_for(2, "MIDI input (port 0): " + client + ":", 60s)) {
    stop();
    FAIL() << program->err();
  }
  const std::optional<std::string> found =
      drag_tool({XDOTOOL, "search", "--sync", "--name", "^Dobrix$"}, 60s);
  if (!found) {
    stop();
    FAIL() << "no window " << program->err();
  }
  const std::string window = found->substr(0, found->find('\n'));

  // The editor's area is below the menu strip, whose height is the window's beyond the design's.
  const EditorPlace place = wait_for_editor(window, folder.path / "screen.png", 60s, 15s);
  std::map<std::string, long> g = place.geometry;
  const long strip = place.strip;
  if (strip < 0) {
    stop();
    FAIL() << "the editor's background never showed: " << g["WIDTH"] << "x" << g["HEIGHT"]
           << program->err();
  }

  // Each note is held for 300 ms of the recording, the first one then let go.
  const long held = rate * 3 / 10;
  const std::optional<long> first = answer(*probe, "note", "sent");
  ASSERT_TRUE(first && wait_for_frame(*probe, *first + held, 30s)) << probe->out() << probe->err();
  const std::optional<long> first_off = answer(*probe, "off", "sent");
  ASSERT_TRUE(first_off) << probe->out() << probe->err();

  const long x = g["X"] + 246;
  const long y = g["Y"] + strip + 145;
  EXPECT_TRUE(drag_tool({XDOTOOL, "windowfocus", "--sync", window}));
  EXPECT_TRUE(drag_tool({XDOTOOL, "mousemove", "--sync", std::to_string(x), std::to_string(y)}));
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(drag_tool({XDOTOOL, "mousedown", "1"}));
  for (int step = 1; step <= 10; ++step) {
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(drag_tool(
        {XDOTOOL, "mousemove", "--sync", std::to_string(x), std::to_string(y - 5 * step)}));
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(drag_tool({XDOTOOL, "mouseup", "1"}));
  std::this_thread::sleep_for(300ms);

  const std::optional<long> second = answer(*probe, "note", "sent");
  ASSERT_TRUE(second && wait_for_frame(*probe, *second + held, 30s))
      << probe->out() << probe->err();
  const std::optional<long> frames = answer(*probe, "stop", "saved");
  ASSERT_TRUE(frames) << probe->out() << probe->err();

  ASSERT_TRUE(drag_tool({XDOTOOL, "key", "ctrl+q"}));
  // How soon the window reads the key depends on the machine's load.
  if (!program->wait_exit(30s)) {
    stop();
    FAIL() << "Ctrl+Q did not end the program " << program->err();
  }
  ASSERT_TRUE(program->status());
  EXPECT_TRUE(WIFEXITED(*program->status()));
  EXPECT_EQ(WEXITSTATUS(*program->status()), 0);
  probe->close_input();
  // A loaded server can take seconds to close a client.
  EXPECT_TRUE(probe->wait_exit(30s));

  const std::vector<float> samples = read_floats(recording);
  ASSERT_EQ(samples.size(), std::size_t(*frames) * 2);
  const auto window_of = [&](long note) {
    const std::size_t from = std::size_t(note) + std::size_t(rate) / 20;
    return std::pair{from, from + std::size_t(rate) / 5};
  };
  const auto [b0, b1] = window_of(*first);
  const auto [a0, a1] = window_of(*second);
  ASSERT_LE(a1, std::size_t(*frames));
  EXPECT_GT(left_rms(samples, b0, b1), 1e-3) << "the first note sounds\n"
                                             << program->err() << probe->err();
  EXPECT_GT(left_rms(samples, a0, a1), 1e-3) << "the second note sounds\n"
                                             << program->err() << probe->err();
  const long before = crossings(samples, b0, b1);
  const long after = crossings(samples, a0, a1);
  RecordProperty("crossings_before", std::to_string(before));
  RecordProperty("crossings_after", std::to_string(after));
  ASSERT_GT(before, 0);
  EXPECT_GE(double(after) / double(before), 1.5) << before << " then " << after;
}

}  // namespace
}  // namespace dobrix::testing
