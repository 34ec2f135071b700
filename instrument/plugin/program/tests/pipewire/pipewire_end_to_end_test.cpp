#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/jack/support_folder_check.h"
#include "instrument/plugin/program/tests/pipewire/own_pipewire.h"
#include "instrument/plugin/program/tests/spawned.h"

// The program as many desktops run it: on PipeWire's libjack (`pw-jack dobrix`), against a
// private PipeWire with a null sink. There, libjack's looks at a port's connections take a mutex
// and walk the object list, so the MIDI process callback must not make them; a preloaded counter
// (DOBRIX_JACK_CALL_COUNTER) tells. The program's two clients keep their own names there too.

namespace dobrix::testing {
namespace {

using namespace std::chrono_literals;

// The counter's file: per process callback, its cycles and the calls made in it; and the calls
// made in none.
struct CallCounts {
  struct Callback {
    std::uint64_t cycles = 0;
    std::uint64_t calls = 0;  // of either function
  };
  std::vector<Callback> callbacks;
  std::uint64_t outside = 0;
  std::string text;
};

std::optional<CallCounts> read_counts(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  CallCounts counts;
  for (std::string line; std::getline(in, line);) {
    counts.text += line + "\n";
    std::istringstream words(line);
    std::string kind, word;
    std::uint64_t connected = 0, connected_to = 0;
    words >> kind;
    if (kind == "callback") {
      CallCounts::Callback callback;
      std::size_t index = 0;
      words >> index >> word >> callback.cycles >> word >> connected >> word >> connected_to;
      callback.calls = connected + connected_to;
      counts.callbacks.push_back(callback);
    } else if (kind == "outside") {
      words >> word >> connected >> word >> connected_to;
      counts.outside = connected + connected_to;
      return counts;  // the last line: the file is whole
    }
  }
  return std::nullopt;
}

// A whole count file, written after this call began (the counter writes one every 100 ms).
std::optional<CallCounts> fresh_counts(const std::filesystem::path& path) {
  std::this_thread::sleep_for(300ms);
  const auto end = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    if (std::optional<CallCounts> counts = read_counts(path)) return counts;
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(100ms);
  }
}

// The program's test build under PipeWire's libjack, as a desktop account runs it, over a
// scratch home, with the counter preloaded (after the sanitizer's runtime, which must come first).
std::unique_ptr<Spawned> start_program(const OwnPipeWire& pipewire, const ScratchFolder& folder,
                                       const std::vector<std::string>& options) {
  std::map<std::string, std::string> env = pipewire.jack_environment();
  env["DOBRIX_JACK_CALL_COUNTS"] = (folder.path / "counts").string();
  std::vector<std::string> argv = {DOBRIX_E2E, "--headless", "-v"};
  argv.insert(argv.end(), options.begin(), options.end());
  const std::string preload = std::string(DOBRIX_PRELOAD_FIRST) + " " + DOBRIX_JACK_CALL_COUNTER;
  return Spawned::start(as_a_desktop_account(argv, preload),
                        e2e_environment(folder.path / "home", env));
}

// Whether the program holds a connection to the private system bus, as a program with no
// real-time rights does on a desktop: PipeWire's libjack opened it, looking for RTKit, and keeps
// it beside the client's connection to the server.
bool on_the_system_bus(const OwnPipeWire& pipewire, const Spawned& program) {
  const std::vector<pid_t> pids = pipewire.on_the_system_bus();
  return std::find(pids.begin(), pids.end(), program.pid()) != pids.end();
}

// The probe, which the program's output plays into, sends a note: it sounds in the probe's
// recording (`recording`), which ends half a second after the note.
void expect_a_note(Spawned& probe, long rate, const std::filesystem::path& recording,
                   Spawned& program) {
  ASSERT_TRUE(answer(probe, "frame", "frame")) << probe.out() << probe.err();
  const std::optional<long> sent = answer(probe, "note", "sent");
  ASSERT_TRUE(sent) << probe.out() << probe.err();
  ASSERT_TRUE(wait_for_frame(probe, *sent + rate / 2, 30s)) << probe.out() << probe.err();
  const std::optional<long> frames = answer(probe, "stop", "saved");
  ASSERT_TRUE(frames) << probe.out() << probe.err();
  const std::vector<float> samples = read_floats(recording);
  ASSERT_EQ(samples.size(), std::size_t(*frames) * 2);
  const std::size_t from = std::size_t(*sent) * 2;
  ASSERT_LT(from, samples.size());
  double sum = 0.0;
  for (std::size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
  EXPECT_GT(std::sqrt(sum / double(samples.size() - from)), 1e-3) << "the note did not sound\n"
                                                                  << program.err();
}

// What a process holds: its threads and open files.
struct Holdings {
  std::size_t threads = 0;
  std::size_t files = 0;
};

std::size_t entries(const std::filesystem::path& folder) {
  std::size_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator at(folder, error), end; !error && at != end;
       at.increment(error)) {
    ++count;
  }
  return count;
}

// The program's threads and open files, each the fewest of ten looks over 2 s, while its output
// is read: a thread or a file that lives for a moment (an opening, a listing) is not counted.
Holdings holdings_of(Spawned& program) {
  const std::filesystem::path proc = "/proc/" + std::to_string(program.pid());
  Holdings least{std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max()};
  for (int look = 0; look < 10; ++look) {
    least.threads = std::min(least.threads, entries(proc / "task"));
    least.files = std::min(least.files, entries(proc / "fd"));
    program.read_for(200ms);
  }
  return least;
}

// The ports that `jack_lsp -c` on the server shows connected to `port`; none when it fails.
std::vector<std::string> connections_of(const OwnPipeWire& pipewire, const std::string& port) {
  const Finished listed = run_program({JACK_LSP, "-c"}, pipewire.jack_environment(), 20s);
  std::vector<std::string> peers;
  std::istringstream lines(listed.out);
  bool in_block = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(" ")) {
      in_block = line == port;
      continue;
    }
    if (in_block) peers.push_back(line.substr(line.find_first_not_of(' ')));
  }
  return peers;
}

// The program's output plays into the probe, whose note sounds; `jack_lsp` shows the program's
// clients under their own names; and over 5 s with the probe's source connected, no process
// callback asks libjack about a port's connections.
TEST(PipeWireEndToEnd, ANoteSoundsAndTheProcessCallbacksLeaveTheGraphAlone) {
  const OwnPipeWire pipewire;
  ASSERT_TRUE(pipewire.started());
  const ScratchFolder folder("dobrix-pipewire-e2e-");
  const std::string probe_client = "dbxpwprobe-" + std::to_string(getpid());
  const std::string source = probe_client + ":midi_out";

  const SupportFolderCheck account_folder;
  {
    std::unique_ptr<Spawned> probe;
    const long rate = start_probe(probe, probe_client, folder.path / "recording.f32",
                                  pipewire.jack_environment());
    ASSERT_GT(rate, 0) << (probe ? probe->err() : "the probe did not start");
    std::unique_ptr<Spawned> program = start_program(pipewire, folder, {"--output", probe_client});
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for(2, "MIDI input (port 0): " + source + "\n", 60s))
        << program->err();

    {
      SCOPED_TRACE("the clients' names");
      const Finished listed = run_program({JACK_LSP}, pipewire.jack_environment(), 20s);
      ASSERT_EQ(listed.status, 0) << listed.err;
      for (const std::string port :
           {"varne-standalone:varne-standalone-in", "varne-standalone-audio:outport 0",
            "varne-standalone-audio:outport 1"}) {
        EXPECT_NE(listed.out.find(port + "\n"), std::string::npos) << port << " is not listed:\n"
                                                                   << listed.out;
      }
    }

    {
      SCOPED_TRACE("a note");
      ASSERT_NO_FATAL_FAILURE(expect_a_note(*probe, rate, folder.path / "recording.f32", *program));
    }

    {
      SCOPED_TRACE("the process callbacks' calls over 5 s");
      const std::optional<CallCounts> first = fresh_counts(folder.path / "counts");
      ASSERT_TRUE(first) << "the counter wrote nothing";
      program->read_for(5s);
      const std::optional<CallCounts> last = fresh_counts(folder.path / "counts");
      ASSERT_TRUE(last);
      ASSERT_EQ(occurrences(program->err(), "disconnected from " + source + "\n"), 0u)
          << program->err();
      ASSERT_GE(last->callbacks.size(), first->callbacks.size());
      std::uint64_t calls = 0;
      std::size_t running = 0;  // callbacks that ran meanwhile
      for (std::size_t i = 0; i < last->callbacks.size(); ++i) {
        const CallCounts::Callback before =
            i < first->callbacks.size() ? first->callbacks[i] : CallCounts::Callback{};
        calls += last->callbacks[i].calls - before.calls;
        if (last->callbacks[i].cycles > before.cycles) ++running;
      }
      // The audio output's and the MIDI input's.
      ASSERT_GE(running, 2u) << "first:\n" << first->text << "last:\n" << last->text;
      EXPECT_EQ(calls, 0u) << "first:\n" << first->text << "last:\n" << last->text;
    }

    program->interrupt();
    EXPECT_TRUE(program->wait_exit(10s)) << program->err();
    probe->close_input();
    EXPECT_TRUE(probe->wait_exit(10s));
  }
  EXPECT_TRUE(account_folder.unchanged());
}

// A sequencer ended (SIGTERM, which closes its client) and started again at once under its name
// is let go and connected again: on PipeWire the new client takes the old one's name at once.
TEST(PipeWireEndToEnd, ASourceBackUnderItsNameIsConnectedAgain) {
  const OwnPipeWire pipewire;
  ASSERT_TRUE(pipewire.started());
  const ScratchFolder folder("dobrix-pipewire-back-e2e-");
  const std::string name = "dbxpwseq-" + std::to_string(getpid());
  const std::string port = name + ":out";
  const auto start_sequencer = [&] {
    return Spawned::start({JACK_MIDISEQ, name, "4800", "0", "60", "2400"},
                          child_environment(pipewire.jack_environment()));
  };

  const SupportFolderCheck account_folder;
  {
    std::unique_ptr<Spawned> sequencer = start_sequencer();
    ASSERT_TRUE(sequencer);
    std::unique_ptr<Spawned> program = start_program(pipewire, folder, {"--output", "dbx-null"});
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for(2, "MIDI input (port 0): " + port + "\n", 60s))
        << program->err();
    for (std::size_t round = 1; round <= 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::this_thread::sleep_for(300ms);
      kill(sequencer->pid(), SIGTERM);
      ASSERT_TRUE(sequencer->wait_exit(10s));
      sequencer = start_sequencer();
      ASSERT_TRUE(sequencer);
      ASSERT_TRUE(program->wait_for(2, "disconnected from " + port + "\n", 60s, round))
          << program->err();
      ASSERT_TRUE(program->wait_for(2, "MIDI input (port 0): " + port + "\n", 60s, round + 1))
          << program->err();
    }
    ASSERT_TRUE(program->running()) << program->err();
    program->interrupt();
    EXPECT_TRUE(program->wait_exit(10s)) << program->err();
  }
  EXPECT_TRUE(account_folder.unchanged());
}

// With a duplex client on the graph (jack_iodelay's "jack_delay", one port each way, which
// PipeWire lists around the sink's: its output first, its input after the sink), the sink is the
// default output: the listing marks it and names the client once per direction, and a start
// without --output plays into the sink.
TEST(PipeWireEndToEnd, TheSinkIsTheDefaultOutputWithADuplexClientOnTheGraph) {
  const OwnPipeWire pipewire;
  ASSERT_TRUE(pipewire.started());
  const ScratchFolder folder("dobrix-pipewire-default-e2e-");
  std::map<std::string, std::string> env = pipewire.jack_environment();
  env["HOME"] = env["DOBRIX_E2E_HOME"] = (folder.path / "home").string();

  const SupportFolderCheck account_folder;
  {
    const std::unique_ptr<Spawned> effect =
        Spawned::start({JACK_IODELAY}, child_environment(pipewire.jack_environment()));
    ASSERT_TRUE(effect);
    const auto end = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      const Finished listed = run_program({JACK_LSP}, pipewire.jack_environment(), 20s);
      if (occurrences(listed.out, "jack_delay:") == 2) break;
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "jack_delay is not listed:\n"
                                                       << listed.out << effect->err();
      std::this_thread::sleep_for(100ms);
    }

    {
      SCOPED_TRACE("--list-devices");
      const Finished devices = run_program({DOBRIX_E2E, "--list-devices"}, env, 60s);
      ASSERT_EQ(devices.status, 0) << devices.err;
      const std::size_t inputs = devices.out.find("Input:\n");
      ASSERT_NE(inputs, std::string::npos) << devices.out;
      const std::string_view outputs_part = std::string_view(devices.out).substr(0, inputs);
      const std::string_view inputs_part = std::string_view(devices.out).substr(inputs);
      EXPECT_EQ(occurrences(outputs_part, "  dbx-null (default)\n"), 1u) << devices.out;
      EXPECT_EQ(occurrences(outputs_part, "  jack_delay"), 1u) << devices.out;
      EXPECT_EQ(occurrences(inputs_part, "  jack_delay"), 1u) << devices.out;
    }

    {
      SCOPED_TRACE("a start");
      std::unique_ptr<Spawned> program = start_program(pipewire, folder, {});
      ASSERT_TRUE(program);
      ASSERT_TRUE(program->wait_for(2, "Plugin: ", 60s)) << program->err();
      EXPECT_EQ(occurrences(program->err(), "Output: dbx-null @ 48000 Hz, 2 ch\n"), 1u)
          << program->err();
      program->interrupt();
      EXPECT_TRUE(program->wait_exit(10s)) << program->err();
    }
    effect->interrupt();
    EXPECT_TRUE(effect->wait_exit(10s));
  }
  EXPECT_TRUE(account_folder.unchanged());
}

// PipeWire and WirePlumber restarted under the program (what `systemctl --user restart pipewire`
// or a package update does), the sink back and the source started again under its name, three
// times. The program hears the loss as on jackd: the audio error once, then at each restart the
// source's disconnection, and its connection again on the new server. What each lost server left
// is closed: the program's threads and open files do not grow from the first restart to the
// third.
TEST(PipeWireEndToEnd, ARestartedPipeWireIsHeardAndItsSourceFollowed) {
  const OwnPipeWire pipewire;
  ASSERT_TRUE(pipewire.started());
  const ScratchFolder folder("dobrix-pipewire-restart-e2e-");
  const std::string probe_client = "dbxpwrestart-" + std::to_string(getpid());
  const std::string source = probe_client + ":midi_out";
  const std::string input = "varne-standalone:varne-standalone-in";

  const SupportFolderCheck account_folder;
  {
    std::unique_ptr<Spawned> probe;
    const long rate = start_probe(probe, probe_client, folder.path / "recording.f32",
                                  pipewire.jack_environment());
    ASSERT_GT(rate, 0) << (probe ? probe->err() : "the probe did not start");
    std::unique_ptr<Spawned> program = start_program(
        pipewire, folder, {"--output", probe_client, "--midi-input", probe_client});
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->wait_for(2, "MIDI input (port 0): " + source + "\n", 60s))
        << program->err();
    {
      SCOPED_TRACE("a note before the restarts");
      ASSERT_NO_FATAL_FAILURE(expect_a_note(*probe, rate, folder.path / "recording.f32", *program));
    }

    std::optional<Holdings> first;
    for (std::size_t round = 1; round <= 3; ++round) {
      SCOPED_TRACE("restart " + std::to_string(round));
      ASSERT_TRUE(pipewire.restart());
      // The source of the server that went, and the same source again on the new one.
      probe->kill_now();
      ASSERT_GT(start_probe(probe, probe_client, folder.path / "recording.f32",
                            pipewire.jack_environment()),
                0)
          << (probe ? probe->err() : "the probe did not start");
      if (round == 1) {
        ASSERT_TRUE(program->wait_for(2, "Audio error: ", 60s)) << program->err();
      }
      ASSERT_TRUE(program->wait_for(2, "MIDI input (port 0): disconnected from " + source + "\n",
                                    60s, round))
          << program->err();
      ASSERT_TRUE(
          program->wait_for(2, "MIDI input (port 0): " + source + "\n", 60s, round + 1))
          << program->err();
      EXPECT_EQ(connections_of(pipewire, source), std::vector<std::string>{input})
          << program->err();

      const Holdings now = holdings_of(*program);
      std::cerr << "restart " << round << ": " << now.threads << " threads, " << now.files
                << " open files\n";
      if (!first) first = now;
      EXPECT_LE(now.threads, first->threads) << program->err();
      EXPECT_LE(now.files, first->files) << program->err();
    }
    // Each loss was told once, whichever callbacks libjack called for it.
    EXPECT_EQ(occurrences(program->err(), "Audio error: "), 1u) << program->err();
    EXPECT_EQ(occurrences(program->err(), "disconnected from " + source + "\n"), 3u)
        << program->err();
    ASSERT_TRUE(program->running()) << program->err();
    program->interrupt();
    EXPECT_TRUE(program->wait_exit(30s)) << program->err();
    probe->close_input();
    EXPECT_TRUE(probe->wait_exit(10s));
  }
  EXPECT_TRUE(account_folder.unchanged());
}

// PipeWire restarted three times under two programs. The one that follows every source connects,
// after each restart, a source new to the graph and one stopped before the restart and started
// again after it under its name. The one that follows a single name has, from the second restart
// on, no client on the graph but its device lister (its output went with the first server, and no
// source of that name has come yet); it connects that source once it comes, after the third.
// PipeWire's libjack tells a lost server only to activated clients, and the lister is never
// activated: it must notice the loss by itself, or it lists the first server's graph for good.
// Both programs run as a desktop account does, so each client's libjack also holds a connection
// to the system bus, which no restart ends.
TEST(PipeWireEndToEnd, EachNewServersSourcesAreFollowed) {
  const OwnPipeWire pipewire;
  ASSERT_TRUE(pipewire.started());
  const ScratchFolder all_folder("dobrix-pipewire-follow-all-");
  const ScratchFolder one_folder("dobrix-pipewire-follow-one-");
  const std::string tag = std::to_string(getpid());
  const std::string back = "dbxpwback-" + tag;
  const std::string late = "dbxpwlate-" + tag;
  const auto sequencer = [&](const std::string& name) {
    return Spawned::start({JACK_MIDISEQ, name, "4800", "0", "60", "2400"},
                          child_environment(pipewire.jack_environment()));
  };
  const auto connected = [](Spawned& program, const std::string& source, std::size_t times) {
    return program.wait_for(2, "MIDI input (port 0): " + source + ":out\n", 60s, times);
  };
  // The source's one peer is a program's MIDI input.
  const auto expect_followed = [&](const std::string& source) {
    const std::vector<std::string> peers = connections_of(pipewire, source + ":out");
    ASSERT_EQ(peers.size(), 1u) << source;
    EXPECT_TRUE(peers[0].ends_with(":varne-standalone-in")) << source << ": " << peers[0];
  };

  const SupportFolderCheck account_folder;
  {
    std::unique_ptr<Spawned> returning = sequencer(back);
    ASSERT_TRUE(returning);
    std::unique_ptr<Spawned> all = start_program(pipewire, all_folder, {"--output", "dbx-null"});
    ASSERT_TRUE(all);
    std::unique_ptr<Spawned> one =
        start_program(pipewire, one_folder, {"--output", "dbx-null", "--midi-input", late});
    ASSERT_TRUE(one);
    ASSERT_TRUE(connected(*all, back, 1)) << all->err();
    ASSERT_TRUE(one->wait_for(2, "Output: dbx-null", 60s)) << one->err();
    EXPECT_TRUE(on_the_system_bus(pipewire, *all));
    EXPECT_TRUE(on_the_system_bus(pipewire, *one));

    std::unique_ptr<Spawned> fresh;
    for (std::size_t round = 1; round <= 3; ++round) {
      SCOPED_TRACE("restart " + std::to_string(round));
      // SIGTERM, which closes the sequencer's client.
      kill(returning->pid(), SIGTERM);
      ASSERT_TRUE(returning->wait_exit(10s));
      if (fresh) {
        kill(fresh->pid(), SIGTERM);
        ASSERT_TRUE(fresh->wait_exit(10s));
      }
      ASSERT_TRUE(pipewire.restart());
      const std::string fresh_name = "dbxpwnew" + std::to_string(round) + "-" + tag;
      returning = sequencer(back);
      fresh = sequencer(fresh_name);
      ASSERT_TRUE(returning && fresh);
      ASSERT_TRUE(connected(*all, back, round + 1)) << all->err();
      ASSERT_TRUE(connected(*all, fresh_name, 1)) << all->err();
      expect_followed(back);
      expect_followed(fresh_name);
    }

    std::unique_ptr<Spawned> latecomer = sequencer(late);
    ASSERT_TRUE(latecomer);
    EXPECT_TRUE(connected(*one, late, 1)) << one->err();
    EXPECT_EQ(occurrences(one->err(), "Audio error: "), 1u) << one->err();

    for (Spawned* program : {all.get(), one.get()}) {
      ASSERT_TRUE(program->running()) << program->err();
      program->interrupt();
      EXPECT_TRUE(program->wait_exit(30s)) << program->err();
    }
    for (Spawned* source : {returning.get(), fresh.get(), latecomer.get()}) {
      kill(source->pid(), SIGTERM);
      EXPECT_TRUE(source->wait_exit(10s));
    }
  }
  EXPECT_TRUE(account_folder.unchanged());
}

}  // namespace
}  // namespace dobrix::testing
