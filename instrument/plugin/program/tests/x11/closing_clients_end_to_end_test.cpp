#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/tests/jack/own_jack_server.h"
#include "instrument/plugin/program/tests/jack/probe_talk.h"
#include "instrument/plugin/program/tests/spawned.h"
#include "instrument/plugin/program/tests/x11/close_request.h"
#include "instrument/plugin/program/tests/x11/window_tools.h"

// Every way a user ends the program closes its JACK clients (the stream's, the lister's and the
// MIDI connections') before the process ends, so that the server never has to find them dead and
// kill them; a stuck server holds the end no longer than the closing deadline. On a JACK server of
// the test's own that logs what it does with its clients, with a MIDI source for the program to
// connect to, under the test's X server.

namespace dobrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using varne_standalone::closing_at_exit::kDeadline;
using varne_standalone::testing::OwnServer;

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of a text that hold a word.
std::string lines_with(const std::string& text, const std::string& word) {
  std::string found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(word) != std::string::npos) found += line + '\n';
  }
  return found;
}

// The verbose server's log shows none of the program's clients killed: a client the program did
// not close is killed by the server, whose notifications to it fail.
void expect_none_killed(const OwnServer& server, const std::string& name) {
  std::this_thread::sleep_for(500ms);
  const std::string log = whole_file(server.log());
  EXPECT_EQ(log.find("JackEngine::ClientKill"), std::string::npos) << name << "\n"
                                                                   << lines_with(log, "ClientKill");
  EXPECT_EQ(log.find("Broken pipe"), std::string::npos) << name << "\n"
                                                        << lines_with(log, "ClientNotify fails");
}

// The same, with the program's clients closed by the program.
void expect_closed_not_killed(const OwnServer& server, const std::string& name) {
  expect_none_killed(server, name);
  EXPECT_NE(whole_file(server.log()).find("JackEngine::ClientExternalClose"), std::string::npos)
      << name;
}

// Focuses the program's window once its editor has drawn; its id, or none when that did not
// happen within `limit` or the program ended. The first frames of a start are slow in a sanitizer
// build on a busy machine, and a key sent meanwhile waits for them: the time an end takes is
// measured from a window that answers keys. Each step is tried again until then, on each window of
// the name, with the program's output read meanwhile so that its verbose lines never fill the
// pipe and hold it.
std::optional<std::string> focus_the_window(Spawned& program, const fs::path& shot,
                                            std::chrono::milliseconds limit) {
  using std::chrono::milliseconds;
  const auto end = std::chrono::steady_clock::now() + limit;
  const auto left = [&] {
    return std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
  };
  while (program.running() && left() > 0ms) {
    std::istringstream found(
        x11_tool({XDOTOOL, "search", "--onlyvisible", "--name", "^Dobrix$"}, 30s).value_or(""));
    for (std::string window; std::getline(found, window);) {
      const milliseconds step = std::min(left(), milliseconds(20s));
      if (wait_for_editor(window, shot, step, 30s).strip >= 0 && focus_window(window, step)) {
        return window;
      }
    }
    program.read_for(200ms);
  }
  return std::nullopt;
}

// The most an end may take from its request to a program that answers it at once (its window
// focused and drawn, or its signal handled): under twice the closing deadline, which leaves a
// sanitizer build on a busy machine the time to reach the closing and to end the process after it
// (half a second seen at load 17), while a closing that waits the deadline twice, or for a stuck
// server, is caught.
constexpr auto kEndBound = 2 * kDeadline;

// How the user ends the run.
enum class EndWay { CtrlQ, CloseWindow, Interrupt, Terminate };

struct EndCase {
  const char* name;
  bool window;
  EndWay end;
};

const std::vector<EndCase> kEnds = {
    {"window, Ctrl+Q", true, EndWay::CtrlQ},
    {"window, its close button", true, EndWay::CloseWindow},
    {"window, SIGINT", true, EndWay::Interrupt},
    {"window, SIGTERM", true, EndWay::Terminate},
    {"headless, SIGINT", false, EndWay::Interrupt},
    {"headless, SIGTERM", false, EndWay::Terminate},
};

// One run of the program on the server: started, connected to the MIDI source, ready to be ended.
class EndedRun {
 public:
  EndedRun(const EndCase& c, const fs::path& home) : case_(c), shot_(home / "screen.png") {
    std::vector<std::string> args = {DOBRIX_E2E, "-v"};
    if (!c.window) args.push_back("--headless");
    program_ = Spawned::start(args, e2e_environment(home));
  }

  // Up, with its MIDI connection made, and (in the window) its window focused.
  ::testing::AssertionResult ready(const std::string& source) {
    if (!program_) return ::testing::AssertionFailure() << "the program did not start";
    const std::string up = case_.window ? "Plugin: Dobrix\n" : "Ctrl-C to quit.\n";
    if (!program_->wait_for(2, up, 60s)) return ::testing::AssertionFailure() << program_->err();
    if (!program_->wait_for(2, "MIDI input (port 0): " + source + ":", 30s)) {
      return ::testing::AssertionFailure() << "no MIDI connection\n" << program_->err();
    }
    if (!case_.window) return ::testing::AssertionSuccess();
    window_ = focus_the_window(*program_, shot_, 120s);
    if (window_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window took no focus\n" << program_->err();
  }

  // Ends the run as the user would; the time the request went out.
  std::chrono::steady_clock::time_point end() {
    if (case_.end == EndWay::CtrlQ) x11_tool({XDOTOOL, "key", "ctrl+q"}, 30s);
    if (case_.end == EndWay::CloseWindow) {
      EXPECT_TRUE(ask_window_to_close(*window_)) << case_.name;
    }
    if (case_.end == EndWay::Interrupt) program_->interrupt();
    if (case_.end == EndWay::Terminate) kill(program_->pid(), SIGTERM);
    return std::chrono::steady_clock::now();
  }

  // The process ended as that way of ending does: status 0 (a closed window saying goodbye), or
  // killed by the signal.
  void expect_ended_by_its_end() {
    ASSERT_TRUE(program_->status()) << case_.name;
    const int status = *program_->status();
    if (case_.end == EndWay::CtrlQ || case_.end == EndWay::CloseWindow) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << case_.name << " " << status;
      EXPECT_EQ(program_->err().find("Goodbye!") != std::string::npos,
                case_.end == EndWay::CloseWindow)
          << case_.name << "\n"
          << program_->err();
      return;
    }
    EXPECT_TRUE(WIFSIGNALED(status)) << case_.name << " " << status;
    EXPECT_EQ(WTERMSIG(status), case_.end == EndWay::Interrupt ? SIGINT : SIGTERM) << case_.name;
  }

  Spawned& program() { return *program_; }

 private:
  const EndCase& case_;
  const fs::path shot_;
  std::unique_ptr<Spawned> program_;
  std::optional<std::string> window_;
};

// The names of the server's ports, or none when jack_lsp failed (without the log lines that the
// clients of a verbose server print).
std::optional<std::string> server_ports() {
  const std::optional<std::string> listed = x11_tool({JACK_LSP}, 10s);
  if (!listed) return std::nullopt;
  std::string ports;
  std::istringstream lines(*listed);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("Jack: ")) ports += line + '\n';
  }
  return ports;
}

// A scratch home, and the MIDI source (the probe client) on the server of the moment.
class ClosingClientsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "runs under xvfb-run";
    support_at_full_scale(home_);
  }

  // The probe's libjack prints a verbose server's log lines too: only its "ready" counts.
  std::unique_ptr<Spawned> start_source() {
    std::unique_ptr<Spawned> probe =
        Spawned::start({DOBRIX_JACK_PROBE, source_, (folder_.path / "recording.f32").string()},
                       child_environment({}));
    if (!probe || !probe->wait_for(1, "ready ", 30s)) return nullptr;
    return probe;
  }

  const ScratchFolder folder_{"dobrix-closing-clients-"};
  const fs::path home_ = folder_.path / "home";
  const std::string source_ = "dbxclosing-" + std::to_string(getpid());
};

TEST_F(ClosingClientsEndToEnd, EveryEndClosesTheProgramsClients) {
  for (const EndCase& c : kEnds) {
    OwnServer server(/*verbose=*/true);
    ASSERT_TRUE(server.started()) << c.name;
    std::unique_ptr<Spawned> probe = start_source();
    ASSERT_TRUE(probe) << c.name;

    EndedRun run(c, home_);
    ASSERT_TRUE(run.ready(source_)) << c.name;
    run.end();
    ASSERT_TRUE(run.program().wait_exit(kDeadline + 10s)) << c.name << "\n" << run.program().err();
    run.expect_ended_by_its_end();

    // The server is done with the program's clients once their ports are gone.
    std::optional<std::string> ports;
    for (const auto end = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
      ports = server_ports();
      if (ports && ports->find("varne-standalone") == std::string::npos) break;
    }
    ASSERT_TRUE(ports) << c.name;
    EXPECT_EQ(ports->find("varne-standalone"), std::string::npos) << c.name << "\n" << *ports;
    expect_closed_not_killed(server, c.name);
    probe->close_input();
    EXPECT_TRUE(probe->wait_exit(30s)) << c.name;
  }
}

// A start whose output cannot open ends with status 1, its lister's client closed.
TEST_F(ClosingClientsEndToEnd, AFailedStartClosesItsClient) {
  OwnServer server(/*verbose=*/true);
  ASSERT_TRUE(server.started());
  std::unique_ptr<Spawned> program =
      Spawned::start({DOBRIX_E2E, "--headless", "--output", "dbxnosuch"}, e2e_environment(home_));
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->wait_exit(60s)) << program->err();
  ASSERT_TRUE(program->status());
  EXPECT_TRUE(WIFEXITED(*program->status()) && WEXITSTATUS(*program->status()) == 1)
      << program->err();
  expect_closed_not_killed(server, "a failed start");
}

// A signal while the run starts, once the device list's client is open: the clients opened so far
// are closed before the signal ends the process.
TEST_F(ClosingClientsEndToEnd, ASignalDuringTheStartClosesTheClientsOpenedSoFar) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    OwnServer server(/*verbose=*/true);
    ASSERT_TRUE(server.started()) << name;
    std::unique_ptr<Spawned> program =
        Spawned::start({DOBRIX_E2E, "-v", "--headless"}, e2e_environment(home_));
    ASSERT_TRUE(program) << name;
    ASSERT_TRUE(program->wait_for(2, "Audio back end: JACK\n", 60s)) << name << program->err();
    kill(program->pid(), signal);
    ASSERT_TRUE(program->wait_exit(kDeadline + 10s)) << name << "\n" << program->err();
    ASSERT_TRUE(program->status()) << name;
    EXPECT_TRUE(WIFSIGNALED(*program->status()) && WTERMSIG(*program->status()) == signal)
        << name << " " << *program->status();
    expect_closed_not_killed(server, name);
  }
}

// A signal at any moment of the start, also before the program opened its first client and
// just after its output opened (the MIDI input, which connects the source, starts then): every
// client it opened by then, and any it opens after the signal, is closed by the program, and no
// device error is printed for a start the signal cut short.
TEST_F(ClosingClientsEndToEnd, ASignalAtAnyMomentOfTheStartLeavesNoClientToTheServer) {
  struct Moment {
    const char* line;  // waited for on standard error first, when given
    std::chrono::milliseconds after;
  };
  const std::vector<Moment> moments = {
      {nullptr, 100ms}, {nullptr, 300ms}, {"Output: ", 0ms}, {"Output: ", 20ms}, {"Output: ", 60ms},
  };
  for (const Moment& m : moments) {
    const std::string name = std::string("SIGINT ") + std::to_string(m.after.count()) +
                             " ms after " + (m.line ? m.line : "the launch");
    OwnServer server(/*verbose=*/true);
    ASSERT_TRUE(server.started()) << name;
    std::unique_ptr<Spawned> probe = start_source();
    ASSERT_TRUE(probe) << name;
    std::unique_ptr<Spawned> program =
        Spawned::start({DOBRIX_E2E, "-v", "--headless"}, e2e_environment(home_));
    ASSERT_TRUE(program) << name;
    if (m.line) {
      ASSERT_TRUE(program->wait_for(2, m.line, 60s)) << name << program->err();
    }
    std::this_thread::sleep_for(m.after);
    program->interrupt();
    ASSERT_TRUE(program->wait_exit(kDeadline + 10s)) << name << "\n" << program->err();
    ASSERT_TRUE(program->status()) << name;
    EXPECT_TRUE(WIFSIGNALED(*program->status()) && WTERMSIG(*program->status()) == SIGINT)
        << name << " " << *program->status() << "\n"
        << program->err();
    EXPECT_EQ(program->err().find("Error:"), std::string::npos) << name << "\n" << program->err();
    expect_none_killed(server, name);
    probe->close_input();
    EXPECT_TRUE(probe->wait_exit(30s)) << name;
  }
}

// A signal while libjack opens the device list's client, once the server has opened it and
// before the program has it (a preloaded shim holds the open there, as a busy machine can): the end
// waits for that opening and closes the client it brings, so that the server never finds it dead.
// The look that opening served was cut short by the end, not by the server: the verbose lines do
// not say that the server did not answer.
TEST_F(ClosingClientsEndToEnd, ASignalWhileTheListersClientOpensClosesIt) {
  OwnServer server(/*verbose=*/true);
  ASSERT_TRUE(server.started());
  const fs::path opened = folder_.path / "lister-opened";
  std::unique_ptr<Spawned> program = Spawned::start(
      {DOBRIX_E2E, "-v", "--headless"},
      e2e_environment(
          home_, {{"LD_PRELOAD", std::string(DOBRIX_PRELOAD_FIRST) + " " + DOBRIX_JACK_OPEN_HOLD},
                  {"DOBRIX_OPEN_HOLD_CLIENT", "varne-standalone-list"},
                  {"DOBRIX_OPEN_HOLD_FILE", opened.string()},
                  {"DOBRIX_OPEN_HOLD_MS", "800"}}));
  ASSERT_TRUE(program);
  for (const auto end = std::chrono::steady_clock::now() + 60s;
       !fs::exists(opened) && program->running() && std::chrono::steady_clock::now() < end;) {
    program->read_for(20ms);
  }
  ASSERT_TRUE(fs::exists(opened)) << program->err();
  std::this_thread::sleep_for(200ms);
  program->interrupt();
  ASSERT_TRUE(program->wait_exit(kDeadline + 10s)) << program->err();
  ASSERT_TRUE(program->status());
  EXPECT_TRUE(WIFSIGNALED(*program->status()) && WTERMSIG(*program->status()) == SIGINT)
      << *program->status() << "\n"
      << program->err();
  EXPECT_EQ(program->err().find("did not answer"), std::string::npos) << program->err();
  expect_closed_not_killed(server, "a signal while the lister's client opens");
}

// The server killed and started again around the program's start: Ctrl+Q soon after the editor
// shows and SIGTERM while the run starts or runs each end it within the closing deadline (and the
// time for the process to go), the end it asked for.
TEST_F(ClosingClientsEndToEnd, EachEndStaysWithinTheDeadlineWhileTheServerRestarts) {
  struct RestartCase {
    EndCase end;
    bool after_window;                  // the kill waits for the window, else for the launch
    std::chrono::milliseconds kill_at;  // after that
    std::chrono::milliseconds end_at;   // after the same moment
  };
  const std::vector<RestartCase> cases = {
      {{"Ctrl+Q as the server is killed", true, EndWay::CtrlQ}, true, 0ms, 500ms},
      {{"Ctrl+Q as the server starts again", true, EndWay::CtrlQ}, true, 0ms, 1500ms},
      {{"window, SIGTERM while it starts", true, EndWay::Terminate}, false, 200ms, 600ms},
      {{"window, SIGTERM as the server is killed", true, EndWay::Terminate}, true, 0ms, 500ms},
      {{"headless, SIGTERM while it starts", false, EndWay::Terminate}, false, 200ms, 600ms},
      {{"headless, SIGTERM later in the start", false, EndWay::Terminate}, false, 400ms, 1200ms},
  };
  for (const RestartCase& c : cases) {
    const char* name = c.end.name;
    OwnServer server;
    ASSERT_TRUE(server.started()) << name;
    EndedRun run(c.end, home_);
    if (c.after_window) {
      ASSERT_TRUE(focus_the_window(run.program(), folder_.path / "screen.png", 120s))
          << name << "\n"
          << run.program().err();
    }
    const auto from = std::chrono::steady_clock::now();
    std::thread restart([&] {
      std::this_thread::sleep_until(from + c.kill_at);
      server.kill();
      server.start();
    });
    std::this_thread::sleep_until(from + c.end_at);
    // The server going away under the start fails it: the program says so and ends with status
    // 1, before the end is asked or while it comes.
    const auto expect_failed_start = [&] {
      ASSERT_TRUE(run.program().status()) << name;
      EXPECT_TRUE(WIFEXITED(*run.program().status()) && WEXITSTATUS(*run.program().status()) == 1)
          << name << " " << *run.program().status();
      EXPECT_NE(run.program().err().find("Error: "), std::string::npos) << name;
    };
    if (!run.program().running()) {
      restart.join();
      ASSERT_TRUE(run.program().wait_exit(30s)) << name;  // what it printed is read
      expect_failed_start();
      continue;
    }
    const auto asked = run.end();
    const bool ended = run.program().wait_exit(kEndBound);
    const auto took = std::chrono::steady_clock::now() - asked;
    restart.join();
    EXPECT_TRUE(ended) << name << "\n" << run.program().err();
    EXPECT_LT(took, kEndBound) << name;
    ASSERT_TRUE(run.program().wait_exit(30s)) << name;
    const std::optional<int> status = run.program().status();
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1) {
      expect_failed_start();
    } else {
      run.expect_ended_by_its_end();
    }
  }
}

// A stuck server (stopped) under the running program: each end still ends it within the closing
// deadline, leaving the blocked closing behind.
TEST_F(ClosingClientsEndToEnd, AStuckServerHoldsTheEndNoLongerThanTheDeadline) {
  for (const EndCase& c : kEnds) {
    OwnServer server;
    ASSERT_TRUE(server.started()) << c.name;
    std::unique_ptr<Spawned> probe = start_source();
    ASSERT_TRUE(probe) << c.name;

    EndedRun run(c, home_);
    ASSERT_TRUE(run.ready(source_)) << c.name;
    ASSERT_TRUE(server.pause()) << c.name;
    const auto asked = run.end();
    EXPECT_TRUE(run.program().wait_exit(kEndBound)) << c.name << "\n" << run.program().err();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, kEndBound) << c.name;
    ASSERT_TRUE(run.program().wait_exit(30s)) << c.name;
    run.expect_ended_by_its_end();
    ASSERT_TRUE(server.resume()) << c.name;
    probe->close_input();
    EXPECT_TRUE(probe->wait_exit(30s)) << c.name;
  }
}

}  // namespace
}  // namespace dobrix::testing
