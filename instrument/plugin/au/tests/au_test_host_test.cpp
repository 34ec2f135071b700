/*
 * Runs the command-line test host as a separate process and checks its exit status, printed text
 * and the files it writes. run_host starts it through the shell with a home directory of its own
 * and collects standard output; the tests then compare text or read files back from that
 * directory. Separate processes matter most for the state test, where only a file connects the two
 * runs. The preset test also builds its own copy of the bundle.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/preset_file.h"
#include "instrument/core/wav.h"
#include "instrument/plugin/au/tests/au_host_unit.h"
#include "instrument/ui/param/param_key.h"

namespace dobrix::au_test {
namespace {

namespace fs = std::filesystem;

// A status of -1 means that the shell could not be started or did not exit normally; otherwise it
// is the exit code.
struct HostRun {
  int status = -1;
  std::string out;
};

// Runs the test host in its own process with the fresh home; arguments are plain words.
HostRun run_host(const std::string& args) {
  const std::string home = fresh_home().string();
  // Single quotes keep paths with spaces together in the shell, so the paths must not contain a
  // single quote. args is left unquoted so that it splits into words.
  const std::string command =
      "HOME='" + home + "' DOBRIX_E2E_HOME='" + home + "' '" + DOBRIX_AU_TEST_HOST + "' " + args;
  HostRun run;
  // Only standard output comes through the pipe; messages on standard error do not reach run.out.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Ends with a space so that a command can be appended directly.
std::string bundle_arg(const fs::path& bundle = DOBRIX_AU_BUNDLE) {
  return "--bundle '" + bundle.string() + "' ";
}

// The text after "kit:\n" in the host's output.
std::string printed_kit(const std::string& out) {
  const std::size_t at = out.find("kit:\n");
  // The marker is five characters long, newline included. Without it the result is empty, which
  // the state test treats as a failure.
  return at == std::string::npos ? std::string() : out.substr(at + 5);
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(AuTestHost, HelpPrintsTheUsage) {
  for (const char* asked : {"--help", "-h"}) {
    const HostRun run = run_host(asked);
    EXPECT_EQ(run.status, 0) << asked;
    // rfind with position 0 can match only at the start, so this tests that the output begins with
    // the usage line.
    EXPECT_EQ(run.out.rfind("usage: au_test_host --bundle DIR COMMAND [OPTION VALUE]...\n", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("  view [--seconds S] --png FILE.png\n"), std::string::npos) << run.out;
  }
}

TEST(AuTestHost, InfoNamesTheComponentAndOneStandInLibrary) {
  const HostRun run = run_host(bundle_arg() + "info");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("type aumu\nsubtype Dbx1\nmanufacturer Ostl\nversion 65536\n"
                         "parameters 1042\nlibvarne_auplat mapped 1\n"),
            std::string::npos)
      << run.out;
}

TEST(AuTestHost, RenderedNoteStartsAtItsOffset) {
  const fs::path wav = fresh_home() / "a.wav";
  const HostRun run =
      run_host(bundle_arg() + "render --note 48@100 --seconds 1 --out '" + wav.string() + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::uint8_t> bytes = read_bytes(wav);
  const auto payload = wav_payload(bytes);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->format, 3);
  EXPECT_EQ(payload->channels, 2);
  EXPECT_EQ(payload->bits, 32);
  // As float files carry them: an 18-byte "fmt " chunk (extension size 0), then "fact" with the
  // frame count, then the data.
  const auto u32_at = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  // The headers add up to 58 bytes: 12 for RIFF and WAVE, 26 for "fmt ", 12 for "fact" and 8 for
  // the data header. The fixed offsets below rely on it.
  ASSERT_GE(bytes.size(), 58u);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "fmt ");
  EXPECT_EQ(u32_at(16), 18u);
  EXPECT_EQ(bytes[36] | bytes[37] << 8, 0);
  EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 42), "fact");
  EXPECT_EQ(u32_at(42), 4u);
  // One second at 48000 Hz. The count is in frames, so the two channels do not double it.
  EXPECT_EQ(u32_at(46), 48000u);
  EXPECT_EQ(std::string(bytes.begin() + 50, bytes.begin() + 54), "data");
  // The RIFF size leaves out its own first 8 bytes, the tag and the size field.
  EXPECT_EQ(u32_at(4), bytes.size() - 8);
  std::vector<float> samples(payload->data.size() / 4);
  // Copied into floats because the byte data need not be aligned for them.
  std::memcpy(samples.data(), payload->data.data(), samples.size() * 4);
  ASSERT_EQ(samples.size(), 2u * 48000u);
  // The note is sent at frame 100, and two interleaved channels make that 200 samples of exact
  // silence.
  for (std::size_t i = 0; i < 200; ++i) ASSERT_EQ(samples[i], 0.0f) << "sample " << i;
  float peak = 0.0f;
  for (float x : samples) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.001f);
  float printed = -1.0f;
  ASSERT_EQ(std::sscanf(run.out.c_str(), "peak %f", &printed), 1) << run.out;
  // An exact match means the host has to print enough digits for the float to be read back
  // unchanged.
  EXPECT_EQ(printed, peak);
}

TEST(AuTestHost, StateSavedByOneProcessLoadsInAnother) {
  const fs::path saved = fresh_home() / "s.bin";
  char level[16];
  std::snprintf(level, sizeof level, "0x%x", ParamKey::level(0).id());
  // Pins the id itself: a changed id would break states and automation saved earlier, even if both
  // runs here still agreed.
  ASSERT_STREQ(level, "0x66e5ab");
  const HostRun save = run_host(bundle_arg() + "state-save --program 3 --set " + level +
                                "=64 --out '" + saved.string() + "'");
  ASSERT_EQ(save.status, 0) << save.out;
  const std::string kit = printed_kit(save.out);
  ASSERT_FALSE(kit.empty());
  // Neither the program nor the level is given to this run, so both must come from the file.
  const HostRun load =
      run_host(bundle_arg() + "state-load --in '" + saved.string() + "' --get " + level);
  ASSERT_EQ(load.status, 0) << load.out;
  EXPECT_EQ(load.out.rfind(std::string(level) + " = 64\n", 0), 0u) << load.out;
  EXPECT_EQ(printed_kit(load.out), kit);
}

TEST(AuTestHost, FactoryPresetsDefaultFirstAndSelectable) {
  // A state of this plug-in for the preset files, from the library itself.
  void* library = open_library();
  ASSERT_NE(library, nullptr);
  std::vector<std::uint8_t> state;
  {
    HostUnit host(library);
    state = host.saved_state();
  }
  ASSERT_FALSE(state.empty());
  // The presets go into a copy, so the built bundle stays as it is for other tests.
  const fs::path copy = fresh_home() / "VarneDobrixAU.component";
  fs::copy(DOBRIX_AU_BUNDLE, copy, fs::copy_options::recursive);
  const fs::path presets = copy / "Contents" / "Resources" / "Presets";
  fs::create_directories(presets);
  for (const char* name : {"A", "B"}) {
    varne::PresetMeta meta;
    meta.name = name;
    meta.category = "Cat";
    // B is the default although A sorts first by name, so the expected order "B, A" shows that the
    // default is moved to the front.
    meta.is_default = std::string(name) == "B";
    const std::vector<std::uint8_t> file = varne::write_preset_file(meta, state);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the host reads it.
    std::ofstream(presets / (std::string(name) + ".varnepreset"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
  }
  const HostRun run = run_host(bundle_arg(copy) + "presets --select 0");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "0 Cat/B\n1 Cat/A\nselected 0\n");
  // With two presets the valid numbers are 0 and 1, so 2 is the first one past the end.
  const HostRun refused = run_host(bundle_arg(copy) + "presets --select 2");
  EXPECT_EQ(refused.status, 1);
}

}  // namespace
}  // namespace dobrix::au_test
