#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/standalone/tests/jack/own_jack_server.h"
#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/jack/support_folder_check.h"
#include "instrument/plugin/program/tests/spawned.h"

// The program on a busy server at its worst moment: a port the program is connected to is
// swapped for an input while the graph of the cycle cannot switch, so the new input takes the
// released port's record under its old connection to the program's input port. The server
// switches the graph only once every client has finished the cycle: a slow client holding its
// cycle, or the program's own process thread held between its look at the port's peers and its
// read, keeps the stale connection in place.

namespace dobrix::testing {
namespace {

using namespace std::chrono_literals;

// Waits until `check` holds, at most `limit`.
template <typename Check>
bool eventually(Check check, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A private server that waits 2 s for a slow client, the probe recording the program, the
// swapper's two clients and the program with every source; `program_env` adds to the program's
// environment.
class HeldCycleEndToEnd : public ::testing::Test {
 protected:
  void start(std::map<std::string, std::string> program_env = {}) {
    ASSERT_TRUE(server_.started());
    rate_ = start_probe(probe_, probe_client_, folder_.path / "recording.f32");
    ASSERT_GT(rate_, 0) << (probe_ ? probe_->err() : "the probe did not start");
    swapper_ = Spawned::start({DOBRIX_JACK_SWAPPER, swapper_client_}, child_environment({}));
    ASSERT_TRUE(swapper_ && swapper_->wait_for(1, "ready\n", 30s))
        << (swapper_ ? swapper_->err() : "the swapper did not start");
    program_ = Spawned::start({DOBRIX_E2E, "--headless", "-v", "--output", probe_client_},
                              e2e_environment(folder_.path / "home", std::move(program_env)));
    ASSERT_TRUE(program_);
    ASSERT_TRUE(said_times("MIDI input (port 0): " + slow_ + "\n", 1)) << program_state();
    ASSERT_TRUE(said_times("MIDI input (port 0): " + swapped_ + "\n", 1)) << program_state();
  }

  void TearDown() override {
    if (program_) {
      program_->interrupt();
      EXPECT_TRUE(program_->wait_exit(30s)) << "the program did not end within 30 s of SIGINT\n"
                                            << program_->err();
    }
    for (auto [child, name] :
         {std::pair{swapper_.get(), "the swapper"}, std::pair{probe_.get(), "the probe"}}) {
      if (!child) continue;
      child->close_input();
      EXPECT_TRUE(child->wait_exit(30s))
          << name << " did not end within 30 s of its input closing\n"
          << child->out() << child->err();
    }
    program_.reset();
    swapper_.reset();
    probe_.reset();
    EXPECT_TRUE(account_folder_.unchanged());
  }

  // The program's state and what it said, for a failure's message.
  std::string program_state() {
    return "the program: " + program_->ending() + "\n" + program_->err();
  }

  // Waits until the program's standard error shows `text` at least `count` times.
  bool said_times(const std::string& text, std::size_t count) {
    return program_->wait_for(2, text, 60s, count);
  }

  // Sends a command to the swapper and waits for one of its one-word answers: the one it gave,
  // or none.
  std::optional<std::string> ask_for(const std::string& command,
                                     const std::vector<std::string>& replies) {
    const std::size_t from = swapper_->out().size();
    if (!swapper_->write_line(command)) return std::nullopt;
    std::optional<std::string> given;
    const auto answered = [&] {
      const std::string_view out = std::string_view(swapper_->out()).substr(from);
      for (const std::string& reply : replies) {
        if (out.find(reply + "\n") != std::string_view::npos) given = reply;
      }
      return given.has_value();
    };
    // Each line the swapper writes is looked at, until one is an answer.
    while (!answered()) {
      const std::size_t lines = occurrences(swapper_->out(), "\n");
      if (!swapper_->wait_for(1, "\n", 30s, lines + 1)) return std::nullopt;
    }
    return given;
  }

  // Sends a command to the swapper and waits for its one-word answer.
  bool ask(const std::string& command, const std::string& reply) {
    return ask_for(command, {reply}).has_value();
  }

  // The swapped source is let go after its swap, and taken up again once restored: the
  // round-th time of each.
  void restore_and_reconnect(std::size_t round) {
    ASSERT_TRUE(said_times("disconnected from " + swapped_ + "\n", round)) << program_state();
    ASSERT_TRUE(ask("restore", "restored")) << swapper_->out() << swapper_->err();
    ASSERT_TRUE(said_times("MIDI input (port 0): " + swapped_ + "\n", round + 1))
        << program_state();
  }

  // The program lived, the slow client's source stayed connected all along, and its notes sound
  // now. A server that falls behind on a loaded machine drops a client's cycle now and then, and
  // the MIDI written in it: a few notes, a quarter of a second of frames apart, leave one of
  // them sure to reach a program that reads its port.
  void expect_alive_and_playing() {
    ASSERT_TRUE(program_->running()) << program_state();
    EXPECT_EQ(occurrences(program_->err(), "MIDI input (port 0): " + slow_ + "\n"), 1u)
        << program_->err();
    EXPECT_EQ(occurrences(program_->err(), "disconnected from " + slow_ + "\n"), 0u)
        << program_->err();

    constexpr int kNotes = 8;
    const std::optional<long> before = answer(*probe_, "frame", "frame");
    ASSERT_TRUE(before);
    for (int note = 1; note <= kNotes; ++note) {
      ASSERT_TRUE(ask("note", "sent")) << swapper_->out();
      ASSERT_TRUE(wait_for_frame(*probe_, *before + note * rate_ / 4, 60s))
          << probe_->out() << probe_->err();
    }
    ASSERT_TRUE(wait_for_frame(*probe_, *before + kNotes * rate_ / 4 + rate_ / 2, 60s))
        << probe_->out() << probe_->err();
    const std::optional<long> frames = answer(*probe_, "stop", "saved");
    ASSERT_TRUE(frames) << probe_->out() << probe_->err();
    const std::vector<float> samples = read_floats(folder_.path / "recording.f32");
    ASSERT_EQ(samples.size(), std::size_t(*frames) * 2);
    double sum = 0.0;
    for (std::size_t i = std::size_t(*before) * 2; i < samples.size(); ++i) {
      sum += double(samples[i]) * samples[i];
    }
    EXPECT_GT(std::sqrt(sum / double(samples.size() - std::size_t(*before) * 2)), 1e-3)
        << "none of the slow client's " << kNotes << " notes sounded\n"
        << program_state();
  }

  varne_standalone::testing::OwnServer server_{false, 2000};
  const ScratchFolder folder_{"dobrix-held-cycle-e2e-"};
  const std::string tag_ = std::to_string(getpid());
  const std::string probe_client_ = "dbxheldprobe-" + tag_;
  const std::string swapper_client_ = "dbxheldswap-" + tag_;
  const std::string slow_ = swapper_client_ + "-a:out";
  const std::string swapped_ = swapper_client_ + "-b:out";
  const SupportFolderCheck account_folder_;
  long rate_ = 0;
  std::unique_ptr<Spawned> probe_;
  std::unique_ptr<Spawned> swapper_;
  std::unique_ptr<Spawned> program_;
};

// Six rounds of the swap while the slow client holds a cycle. A loaded machine may finish a swap
// only after the hold: such a round tests nothing, and another is run.
TEST_F(HeldCycleEndToEnd, AProgramLivesThroughAPortSwappedWhileACycleIsHeld) {
  ASSERT_NO_FATAL_FAILURE(start());
  constexpr std::size_t kHeldRounds = 6;
  constexpr std::size_t kMostRounds = 20;
  std::size_t held_rounds = 0;
  for (std::size_t round = 1; held_rounds < kHeldRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_LE(round, kMostRounds) << "only " << held_rounds << " swaps were done within the hold";
    const std::optional<std::string> swapped = ask_for("swap", {"swapped", "late"});
    ASSERT_TRUE(swapped) << swapper_->out() << swapper_->err();
    if (*swapped == "swapped") ++held_rounds;
    ASSERT_NO_FATAL_FAILURE(restore_and_reconnect(round));
  }
  expect_alive_and_playing();
}

// Rounds of an ordinary swap while the program's own process thread is held in its look at the
// swapped port's flags, before its read of its input port: the port must be looked at once more
// right before the read. Only a round whose swap the graph of the held cycle still shows, as the
// hold is let go, tests that look; the server switches its graph under a client held past its
// timeout, so a slow round may miss it, and another is run.
TEST_F(HeldCycleEndToEnd, AProgramLivesThroughAPortSwappedBetweenItsLookAndItsRead) {
  const std::filesystem::path hold = folder_.path / "hold";
  const std::filesystem::path held = folder_.path / "hold.held";
  const std::filesystem::path released = folder_.path / "hold.released";
  ASSERT_NO_FATAL_FAILURE(
      start({{"LD_PRELOAD", std::string(DOBRIX_PRELOAD_FIRST) + " " + DOBRIX_JACK_FLAGS_HOLD},
             {"DOBRIX_HOLD_FILE", hold.string()},
             {"DOBRIX_HOLD_PORT", swapped_}}));
  constexpr std::size_t kStaleRounds = 3;
  constexpr std::size_t kMostRounds = 12;
  std::size_t stale_rounds = 0;
  for (std::size_t round = 1; stale_rounds < kStaleRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_LE(round, kMostRounds) << "only " << stale_rounds << " rounds swapped the port while "
                                  << "the held cycle's graph still connected it";
    std::filesystem::remove(released);
    std::ofstream(hold).put('\n');
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(held); }, 60s))
        << "the process thread was not held\n"
        << program_state();
    ASSERT_TRUE(ask("plain-swap", "swapped")) << swapper_->out() << swapper_->err();
    std::filesystem::remove(hold);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(released); }, 60s))
        << program_state();
    std::string how;
    ASSERT_TRUE(eventually(
        [&] {
          std::ifstream in(released);
          std::getline(in, how);
          return !how.empty();
        },
        10s));
    ASSERT_TRUE(how.starts_with("removed ")) << "the hold ended before its swap: " << how;
    if (how.ends_with(" stale")) ++stale_rounds;
    ASSERT_NO_FATAL_FAILURE(restore_and_reconnect(round)) << how;
  }
  expect_alive_and_playing();
}

}  // namespace
}  // namespace dobrix::testing
