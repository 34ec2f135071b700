// The test host's listen and view commands, run as a separate process without a display, in a
// fresh home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ui/offscreen_gl.h"
#include "framework/ui/testing/png_chunks.h"
#include "framework/ui/testing/png_pixels.h"

extern char** environ;

namespace dobrix {
namespace {

// The status stays -1 when the pipe or the spawn fails, and is also -1 when a signal ends the
// child, so it cannot be mistaken for an exit code of 0.
struct HostRun {
  int status = -1;
  std::string out;
};

// Runs the test host with the arguments, HOME and the test build's home at `home` and no
// DISPLAY; gives its exit status and standard output.
HostRun run_test_host(const std::vector<std::string>& args, const std::filesystem::path& home) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    // Searching backwards from position 0 is a prefix test, so "HOME=" does not match inside
    // "DOBRIX_E2E_HOME=". Inherited entries are dropped because with duplicates it would be
    // unclear which value the child sees.
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("HOME=", 0) == 0 ||
        entry.rfind("DOBRIX_E2E_HOME=", 0) == 0) {
      continue;
    }
    env_text.push_back(entry);
  }
  env_text.push_back("HOME=" + home.string());
  env_text.push_back("DOBRIX_E2E_HOME=" + home.string());
  std::vector<std::string> argv_text{DOBRIX_AU_TEST_HOST, "--bundle", DOBRIX_AU_BUNDLE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings in argv_text, which must therefore stay unchanged until
  // the spawn has returned. The same holds for envp and env_text. Both arrays must end with a null
  // pointer.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_fds[2];
  HostRun run;
  if (pipe(pipe_fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end before reading. While it stays open the pipe still has a
  // writer, and the read loop would never see the end of the output.
  close(pipe_fds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, n);
    int status = 0;
    // Waiting comes after the output is drained. A child that filled the pipe would otherwise
    // block on writing while the parent blocked on its exit.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(pipe_fds[0]);
  return run;
}

// A final newline adds no empty last line, so the number of lines equals the number of lines
// printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AuTestHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes running at the same time out of each
    // other's home.
    home_ = std::filesystem::temp_directory_path() /
            ("dobrix-au-host-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }
  std::filesystem::path home_;
};

TEST_F(AuTestHost, ViewDrawsTheEditorIntoTheWindowPicture) {
  std::string error;
  if (!varne::OffscreenGl::create(&error)) GTEST_SKIP() << "no EGL display opens: " << error;
  const std::filesystem::path png = std::filesystem::path(DOBRIX_AU_TEST_OUTPUT_DIR) / "view.png";
  // Removes the picture of an earlier run, so the checks below can pass only on a file written by
  // this one.
  std::filesystem::remove(png);
  HostRun run = run_test_host({"view", "--seconds", "1", "--png", png.string()}, home_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1419x935\n");
  std::optional<varne::testing::PngHeaderFields> header = varne::testing::read_png_header(png);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 1419u);
  EXPECT_EQ(header->height, 935u);
  EXPECT_EQ(header->colour_type, 6);
  std::optional<varne::testing::PngPixels> pixels = varne::testing::read_png_pixels(png);
  ASSERT_TRUE(pixels);
  bool flat = true;
  // Compares each channel with the same channel of the first pixel and stops at the first
  // difference. Byte 9, for instance, is the green of the third pixel and is compared with byte 1.
  for (std::size_t i = 4; i < pixels->rgba.size() && flat; ++i) {
    flat = pixels->rgba[i] == pixels->rgba[i % 4];
  }
  EXPECT_FALSE(flat) << "the editor drew something";
}

TEST_F(AuTestHost, ListenHearsAProgramChangeFromTheNotifierThread) {
  HostRun run = run_test_host({"listen", "--program", "3"}, home_);
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = lines_of(run.out);
  EXPECT_EQ(lines.size(), 256u);
  for (const std::string& line : lines) {
    // The expected line ending holds a thread name of exactly 15 characters, the most Linux keeps,
    // so anything after the last dash would be cut off.
    EXPECT_EQ(line.rfind("type=0 id=0x", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with(" thread=varne-au-param-")) << line;
  }
}

}  // namespace
}  // namespace dobrix
