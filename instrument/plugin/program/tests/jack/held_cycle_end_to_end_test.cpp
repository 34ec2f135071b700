#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/tests/jack/own_jack_server.h"
#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/jack/support_folder_check.h"
#include "instrument/plugin/program/tests/spawned.h"

// The program on a busy server at its worst moment: a slow client holds a process cycle while
// another swaps the output the program is connected to for an input. The server cannot switch
// the graph until the held cycle ends, so the new input takes the released port's record under
// its old connection to the program's input port.

namespace dobrix::testing {
namespace {

using namespace std::chrono_literals;

// How often `text` shows in `all`.
std::size_t occurrences(const std::string& all, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
    ++count;
  }
  return count;
}

// Waits until the program's standard error shows `text` at least `count` times.
bool said_times(Spawned& program, const std::string& text, std::size_t count,
                std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (occurrences(program.err(), text) < count) {
    if (std::chrono::steady_clock::now() > end || !program.running()) return false;
    program.read_for(50ms);
  }
  return true;
}

// Sends a command to the swapper and waits for its one-word answer.
bool ask(Spawned& swapper, const std::string& command, const std::string& reply) {
  const std::size_t from = swapper.out().size();
  if (!swapper.write_line(command)) return false;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end && swapper.running()) {
    const std::size_t at = swapper.out().find(reply + "\n", from);
    if (at != std::string::npos) return true;
    swapper.read_for(20ms);
  }
  return false;
}

// Six rounds of the swap on a server that waits 2 s for a slow client. The program lives, the
// slow client's source stays connected all along, and its note sounds after the rounds; the
// swapped source is let go and taken up again each round.
TEST(HeldCycleEndToEnd, AProgramLivesThroughAPortSwappedWhileACycleIsHeld) {
  varne_standalone::testing::OwnServer server(false, 2000);
  ASSERT_TRUE(server.started());
  const ScratchFolder folder("dobrix-held-cycle-e2e-");
  const std::string tag = std::to_string(getpid());
  const std::string probe_client = "dbxheldprobe-" + tag;
  const std::string swapper_client = "dbxheldswap-" + tag;
  const std::string slow = swapper_client + "-a:out";
  const std::string swapped = swapper_client + "-b:out";

  const SupportFolderCheck account_folder;
  {
    std::unique_ptr<Spawned> probe;
    const long rate = start_probe(probe, probe_client, folder.path / "recording.f32");
    ASSERT_GT(rate, 0) << (probe ? probe->err() : "the probe did not start");
    std::unique_ptr<Spawned> swapper =
        Spawned::start({DOBRIX_JACK_SWAPPER, swapper_client}, child_environment({}));
    ASSERT_TRUE(swapper && swapper->wait_for(1, "ready\n", 10s))
        << (swapper ? swapper->err() : "the swapper did not start");

    // Every source, as by default.
    std::unique_ptr<Spawned> program =
        Spawned::start({DOBRIX_E2E, "--headless", "-v", "--output", probe_client},
                       e2e_environment(folder.path / "home"));
    ASSERT_TRUE(program);
    ASSERT_TRUE(said_times(*program, "MIDI input (port 0): " + slow + "\n", 1, 15s))
        << program->err();
    ASSERT_TRUE(said_times(*program, "MIDI input (port 0): " + swapped + "\n", 1, 10s))
        << program->err();

    for (std::size_t round = 1; round <= 6; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_TRUE(ask(*swapper, "swap", "swapped")) << swapper->out() << swapper->err();
      ASSERT_TRUE(said_times(*program, "disconnected from " + swapped + "\n", round, 10s))
          << program->err();
      ASSERT_TRUE(ask(*swapper, "restore", "restored")) << swapper->out() << swapper->err();
      ASSERT_TRUE(said_times(*program, "MIDI input (port 0): " + swapped + "\n", round + 1, 10s))
          << program->err();
    }
    ASSERT_TRUE(program->running()) << program->err();
    EXPECT_EQ(occurrences(program->err(), "MIDI input (port 0): " + slow + "\n"), 1u)
        << program->err();
    EXPECT_EQ(occurrences(program->err(), "disconnected from " + slow + "\n"), 0u)
        << program->err();

    const std::optional<long> before = answer(*probe, "frame", "frame");
    ASSERT_TRUE(before);
    ASSERT_TRUE(ask(*swapper, "note", "sent")) << swapper->out();
    const long window = rate / 2;
    ASSERT_TRUE(wait_for_frame(*probe, *before + window, 30s)) << probe->out() << probe->err();
    const std::optional<long> frames = answer(*probe, "stop", "saved");
    ASSERT_TRUE(frames) << probe->out() << probe->err();
    const std::vector<float> samples = read_floats(folder.path / "recording.f32");
    ASSERT_EQ(samples.size(), std::size_t(*frames) * 2);
    double sum = 0.0;
    for (std::size_t i = std::size_t(*before) * 2; i < samples.size(); ++i) {
      sum += double(samples[i]) * samples[i];
    }
    EXPECT_GT(std::sqrt(sum / double(samples.size() - std::size_t(*before) * 2)), 1e-3)
        << "the slow client's note did not sound\n"
        << program->err();

    program->interrupt();
    EXPECT_TRUE(program->wait_exit(5s)) << program->err();
    swapper->close_input();
    probe->close_input();
    EXPECT_TRUE(swapper->wait_exit(5s));
    EXPECT_TRUE(probe->wait_exit(5s));
  }
  EXPECT_TRUE(account_folder.unchanged());
}

}  // namespace
}  // namespace dobrix::testing
