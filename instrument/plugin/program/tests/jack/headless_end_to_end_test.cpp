/*
 * Checks by sound that a MIDI note reaches the audio output, and that SIGINT then ends the
 * program. The probe starts first because the program is given its client name for both output and
 * MIDI input. Frame numbers the probe answers split its recording into a stretch before the note,
 * which must be silent, and a window after it, which must sound.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/jack/support_folder_check.h"
#include "instrument/plugin/program/tests/spawned.h"

// The program as a user starts it, against the build tree's private JACK server
// (JACK_DEFAULT_SERVER names it): a probe client records the program's output and plays it a
// note through JACK MIDI.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(HeadlessEndToEnd, NoteThroughJackSoundsAndInterruptEndsTheRun) {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  ASSERT_TRUE(server && *server) << "runs under the jack_server fixture";

  const ScratchFolder folder("dobrix-headless-e2e-");
  const fs::path& scratch = folder.path;
  const fs::path recording = scratch / "recording.f32";
  // Letters, digits and '-' only, and a name no other client contains: the audio layer finds
  // the device by its name as an unanchored pattern.
  const std::string client = "dbxprobe-" + std::to_string(getpid());

  // Made before either child starts and checked after the inner scope has destroyed both.
  const SupportFolderCheck account_folder;
  {
    std::unique_ptr<Spawned> probe;
    const long rate = start_probe(probe, client, recording);
    ASSERT_GT(rate, 0) << (probe ? probe->err() : "the probe did not start");

    std::unique_ptr<Spawned> program =
        Spawned::start({DOBRIX_E2E, "--headless", "-v", "--output", client, "--midi-input", client},
                       e2e_environment(scratch / "home"));
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for(2, "Ctrl-C to quit.\n", 60s)) << program->err();
    ASSERT_TRUE(program->wait_for(2, "MIDI input (port 0): " + client + ":", 30s))
        << program->err();

    std::this_thread::sleep_for(500ms);
    const std::optional<long> note_frame = answer(*probe, "note", "sent");
    // 0.3 s in frames: a rate of 48000 gives 14400.
    const std::size_t window = std::size_t(rate) * 3 / 10;
    ASSERT_TRUE(note_frame && wait_for_frame(*probe, *note_frame + long(window), 30s))
        << probe->out() << probe->err();
    // Stopping the recording before the interrupt keeps the program's shutdown out of the samples.
    const std::optional<long> frames = answer(*probe, "stop", "saved");
    ASSERT_TRUE(frames) << probe->out() << probe->err();

    program->interrupt();
    ASSERT_TRUE(program->wait_exit(30s)) << program->err();
    ASSERT_TRUE(program->status());
    // Holds only if the signal itself killed the process; a handler that caught SIGINT and exited
    // with a code would fail here.
    EXPECT_TRUE(WIFSIGNALED(*program->status()));
    EXPECT_EQ(WTERMSIG(*program->status()), SIGINT);
    EXPECT_EQ(program->err().find("Goodbye!"), std::string::npos) << program->err();
    probe->close_input();
    EXPECT_TRUE(probe->wait_exit(30s));

    const std::vector<float> samples = read_floats(recording);
    ASSERT_EQ(samples.size(), std::size_t(*frames) * 2);
    const std::size_t note = std::size_t(*note_frame);
    // Keeps the second loop below inside the recording.
    ASSERT_GE(std::size_t(*frames), note + window);
    float peak = 0.0f;
    // Frame n lies at samples 2n and 2n+1, so this covers both channels up to the note. A peak
    // lets not even one stray click pass.
    for (std::size_t i = 0; i < note * 2; ++i) peak = std::max(peak, std::fabs(samples[i]));
    EXPECT_LT(peak, 1e-6f);
    double sum = 0.0;
    for (std::size_t i = note * 2; i < (note + window) * 2; ++i)
      sum += double(samples[i]) * samples[i];
    // Root mean square over both channels, hence window * 2 samples.
    EXPECT_GT(std::sqrt(sum / double(window * 2)), 1e-3);
  }
  EXPECT_TRUE(account_folder.unchanged());
}

}  // namespace
}  // namespace dobrix::testing
