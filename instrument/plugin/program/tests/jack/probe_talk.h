#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "instrument/plugin/program/tests/spawned.h"

// Talking to the JACK probe client and reading what it recorded, for the end-to-end tests.

namespace dobrix::testing {

// A fresh folder for one run (with an empty "home" inside), removed at the end.
struct ScratchFolder {
  explicit ScratchFolder(const std::string& prefix)
      : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path / "home");
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::filesystem::path path;
};

// Starts the probe client (built as DOBRIX_JACK_PROBE) recording to `recording`, with the given
// environment changes, and waits for its "ready <rate>" line: the server's rate, or 0 when the
// probe did not get ready.
inline long start_probe(std::unique_ptr<Spawned>& probe, const std::string& client,
                        const std::filesystem::path& recording,
                        const std::map<std::string, std::string>& env_changes = {}) {
  using namespace std::chrono_literals;
  probe = Spawned::start({DOBRIX_JACK_PROBE, client, recording.string()},
                         child_environment(env_changes));
  if (!probe || !probe->wait_for(1, "ready ", 60s)) return 0;
  return std::strtol(probe->out().c_str() + 6, nullptr, 10);
}

// What a probe command answers: the number after the word.
inline std::optional<long> answer(Spawned& probe, const std::string& command,
                                  const std::string& word) {
  using namespace std::chrono_literals;
  const std::size_t from = probe.out().size();
  if (!probe.write_line(command)) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end && probe.running()) {
    const std::size_t at = probe.out().find(word + " ", from);
    if (at != std::string::npos && probe.out().find('\n', at) != std::string::npos) {
      return std::strtol(probe.out().c_str() + at + word.size() + 1, nullptr, 10);
    }
    probe.read_for(100ms);
  }
  return std::nullopt;
}

// Waits until the probe has recorded `frame` frames; what it has recorded by then, or none when
// it did not get there within `limit`. A note's length is counted in recorded frames, not slept:
// the test server's dummy driver drops whatever time it falls behind on a loaded machine, so its
// frames can run far slower than the wall clock.
inline std::optional<long> wait_for_frame(Spawned& probe, long frame,
                                          std::chrono::milliseconds limit) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::optional<long> recorded = answer(probe, "frame", "frame");
    if (!recorded || *recorded >= frame) return recorded;
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

// The probe's recording: interleaved stereo floats.
inline std::vector<float> read_floats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> samples(std::size_t(std::filesystem::file_size(path)) / sizeof(float));
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
  return samples;
}

}  // namespace dobrix::testing
