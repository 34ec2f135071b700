#include "framework/standalone/rtaudio_layer.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "framework/standalone/devices.h"

namespace dobrix::varne_standalone {
namespace {

// Sends a file descriptor into a temporary file while it lives, then hands back what was
// written.
class CaptureFd {
 public:
  explicit CaptureFd(int fd) : fd_(fd), file_(std::tmpfile()), saved_(dup(fd)) {
    std::fflush(nullptr);
    dup2(fileno(file_), fd_);
  }
  ~CaptureFd() { restore(); }

  std::string text() {
    restore();
    std::rewind(file_);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) out.append(buf, n);
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
  }

  int fd_;
  std::FILE* file_;
  int saved_;
};

bool machine_has_alsa_card() {
  int card = -1;
  return snd_card_next(&card) == 0 && card >= 0;
}

TEST(RtAudioLayer, NoServerNoCardListsHeadersOnly) {
  if (machine_has_alsa_card()) {
    GTEST_SKIP() << "this machine has an ALSA sound card, so its devices would be listed";
  }
  // A server name nobody runs: libjack must neither find nor start one.
  const std::string server = "dobrix-no-server-" + std::to_string(getpid());
  ASSERT_EQ(setenv("JACK_DEFAULT_SERVER", server.c_str(), 1), 0);

  RtAudioLayer layer("varne-standalone-test-" + std::to_string(getpid()));
  std::string out;
  std::string err;
  {
    CaptureFd capture_err(2);
    CaptureFd capture_out(1);
    list_devices(layer, std::cout, std::cerr);
    EXPECT_EQ(layer.default_output_device(), nullptr);
    EXPECT_EQ(layer.default_input_device(), nullptr);
    out = capture_out.text();
    err = capture_err.text();
  }
  EXPECT_EQ(out, "Audio devices\nOutput:\nInput:\n");
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace dobrix::varne_standalone
