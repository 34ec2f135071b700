/*
 * Exercises the path a WAV takes into the instrument: a glance at its headers, the choice between
 * loading it and asking about its length, the hint for its file name, and its place in an
 * oscillator. The last test follows a dragged file, whose glance runs on another thread and must
 * not overwrite a newer answer. Two tests install process-wide hooks to act in the middle of that
 * work, and set them back to null so that later tests run without them.
 */
#include "instrument/ui/files/wav_intake.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "instrument/ui/files/file_work.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/files/wav_drag.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix::files {
namespace {

using WavIntake = dobrix::testing::TempHome;

// The limit itself still loads: 220500 frames at 44100 Hz are exactly 5 s. Five more frames make
// about 5.0001 s, a difference that a float still holds, and turn the outcome into a question.
TEST_F(WavIntake, FiveSecondsLoadsAtOnceAndLongerAsksFirst) {
  const auto exact = home / "exact.wav";
  const auto longer = home / "longer.wav";
  testing::write_bytes(exact, testing::mono_wav(220500));
  testing::write_bytes(longer, testing::mono_wav(220505));

  FileOutcome loaded = consider_wav(1, 2, "exact.wav", exact);
  const auto* wav = std::get_if<FileOutcome::WavLoaded>(&loaded.what);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sample->frames.size(), 220500u);
  EXPECT_EQ(wav->sample->name, "exact.wav");
  EXPECT_EQ(wav->sample->path, exact.string());

  FileOutcome asked = consider_wav(1, 2, "longer.wav", longer);
  const auto* long_wav = std::get_if<FileOutcome::LongWav>(&asked.what);
  ASSERT_TRUE(long_wav);
  EXPECT_GT(long_wav->seconds, 5.0f);
  EXPECT_EQ(long_wav->name, "longer.wav");
  EXPECT_EQ(std::get<std::filesystem::path>(long_wav->source), longer);

  // Bytes without a file give a sample without a path, measured the same way.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(testing::mono_wav(220500));
  FileOutcome from_bytes = consider_wav(0, 0, "wave", bytes);
  ASSERT_TRUE(std::holds_alternative<FileOutcome::WavLoaded>(from_bytes.what));
  EXPECT_EQ(std::get<FileOutcome::WavLoaded>(from_bytes.what).sample->path, "");
  auto long_bytes = std::make_shared<const std::vector<std::uint8_t>>(testing::mono_wav(220505));
  EXPECT_TRUE(std::holds_alternative<FileOutcome::LongWav>(consider_wav(0, 0, "w", long_bytes).what));
}

// A file replaced by a long one between its glance and its read is asked about, never loaded.
TEST_F(WavIntake, TheBytesReadDecideTheLongWavQuestion) {
  const auto wav = home / "kick.wav";
  testing::write_bytes(wav, testing::mono_wav(44100));
  // The glance sees one second, which alone would load. The hook then swaps in 60 s, so an outcome
  // of 60 s shows that the length was measured again on the bytes read.
  set_wav_read_hook_for_tests([&] { testing::write_bytes(wav, testing::mono_wav(44100 * 60)); });
  FileOutcome outcome = consider_wav(3, 1, "kick.wav", wav);
  // Reset before the ASSERT below, which leaves the test at once on failure; the hook refers to
  // locals that would then be gone.
  set_wav_read_hook_for_tests(nullptr);
  const auto* asked = std::get_if<FileOutcome::LongWav>(&outcome.what);
  ASSERT_TRUE(asked);
  EXPECT_FLOAT_EQ(asked->seconds, 60.0f);
  EXPECT_EQ(asked->slot, 3u);
  EXPECT_EQ(asked->osc, 1u);
  EXPECT_EQ(std::get<std::filesystem::path>(asked->source), wav);
}

TEST_F(WavIntake, GlanceReadsTheHeadersOfAcceptedFormatsOnly) {
  struct Case {
    const char* what;
    testing::WavShape shape;
    std::optional<float> seconds;
  };
  // Seconds are whole frames divided by the rate: 88200 bytes of 16-bit stereo are 22050 frames of
  // 4 bytes, 0.5 s at 44100 Hz. For truncated data the 1000 bytes count rather than the 2000, so
  // 500 frames at 1000 Hz give 0.5 s. Three bytes do not fill one stereo frame, so that case has
  // no length.
  const Case cases[] = {
      {"16-bit stereo", testing::wav_shape(1, 2, 44100, 16, 88200), 0.5f},
      {"24-bit mono", testing::wav_shape(1, 1, 48000, 24, 144000), 1.0f},
      {"32-bit float", testing::wav_shape(3, 1, 8000, 32, 16000), 0.5f},
      {"data before fmt", testing::wav_shape(1, 1, 1000, 16, 2000, std::nullopt, true), 1.0f},
      {"truncated data", testing::wav_shape(1, 1, 1000, 16, 1000, 2000), 0.5f},
      {"14-byte fmt first", testing::wav_shape(1, 1, 1000, 16, 2000, std::nullopt, false, true), 1.0f},
      {"8-bit", testing::wav_shape(1, 1, 1000, 8, 1000), std::nullopt},
      {"32-bit integer", testing::wav_shape(1, 1, 1000, 32, 4000), std::nullopt},
      {"extensible", testing::wav_shape(0xFFFE, 1, 1000, 16, 2000), std::nullopt},
      {"no whole frame", testing::wav_shape(1, 2, 1000, 16, 3), std::nullopt},
      {"no channels", testing::wav_shape(1, 0, 1000, 16, 2000), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto path = home / "case.wav";
    testing::write_bytes(path, testing::wav_bytes(c.shape));
    const std::optional<float> seconds = glance_wav(path);
    ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.what;
    if (seconds) {
      EXPECT_FLOAT_EQ(*seconds, *c.seconds) << c.what;
    }
  }
}

TEST_F(WavIntake, FifosAndDevicesFailWithoutBlocking) {
  const auto fifo = home / "pipe.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO that has no writer normally blocks, and /dev/zero has no end, so a plain open
  // and read could hang here. The folder covers a path that exists but holds no bytes to read.
  for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/zero"), home}) {
    EXPECT_FALSE(glance_wav(path)) << path;
    FileOutcome outcome = consider_wav(3, 1, "x", path);
    const auto* failed = std::get_if<FileOutcome::WavFailed>(&outcome.what);
    ASSERT_TRUE(failed) << path;
    EXPECT_EQ(failed->slot, 3u);
    EXPECT_EQ(failed->osc, 1u);
    EXPECT_FALSE(read_source(path)) << path;
  }
}

TEST_F(WavIntake, HintNamesTheFileToSaveOrLookFor) {
  struct Case {
    const char* name;
    const char* path;
    const char* hint;
  };
  // A name that already ends in .wav, in any case, wins over the path, as hat.Wav does. The plain
  // "wave" or an empty name gives way to the path's file name if there is one. Other names are
  // trimmed and gain .wav, even after another extension.
  const Case cases[] = {
      {"wave", "/samples/Kick 1.WAV", "Kick 1.WAV"},
      {"  snare  ", "", "snare.wav"},
      {"", "", "wave.wav"},
      {"wave", "", "wave.wav"},
      {"", "/a/b/clap.wav", "clap.wav"},
      {"hat.Wav", "/x/other.wav", "hat.Wav"},
      {"tom.aiff", "", "tom.aiff.wav"},
      {"   ", "", ".wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(wav_hint(c.name, c.path), c.hint) << c.name;
  EXPECT_EQ(chosen_wav_name("/a/kick.wav"), "kick.wav");
  // The byte 0xff cannot occur in UTF-8, so the fallback name is used.
  EXPECT_EQ(chosen_wav_name("/a/\xff.wav"), "wave.wav");
}

TEST_F(WavIntake, InstallingPutsTheSampleIntoTheOscillator) {
  Patch kit = Patch::initial();
  auto sample = std::make_shared<const Sample>("k", "/k.wav", 44100.0f, std::vector<float>{0.1f});
  install_wav(kit, 5, 3, sample);
  EXPECT_EQ(kit.sounds[5].osc[3].wave, Wave::Wav);
  // Compares pointers: the oscillator shares the very sample passed in.
  EXPECT_EQ(kit.sounds[5].osc[3].sample, sample);
}

// The first glance of the slow file waits here until the test lets it go.
std::atomic<bool> g_intake_slow_first{true};
std::atomic<bool> g_intake_slow_waiting{false};
std::atomic<bool> g_intake_slow_release{false};

// Runs on the glance thread. The file name is tested first, so a glance at b.wav does not use up
// the flag; the exchange then lets just one glance at a.wav wait, and later ones pass.
void intake_slow_hook(const std::filesystem::path& path) {
  if (path.filename() != "a.wav" || !g_intake_slow_first.exchange(false)) return;
  g_intake_slow_waiting = true;
  while (!g_intake_slow_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Gives up after ten seconds and returns the Pending reading, so a lost answer fails the caller's
// check instead of hanging the test.
DragReading wait_answer(WavDrag& drag, const std::filesystem::path& path) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  DragReading reading = drag.phase(path);
  while (reading.phase == DragPhase::Pending && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reading = drag.phase(path);
  }
  return reading;
}

TEST_F(WavIntake, DragWatchDropsTheStaleAnswerOfAnEarlierWatch) {
  const auto a = home / "a.wav";
  const auto b = home / "b.wav";
  testing::write_bytes(a, testing::mono_wav(1000, 1000));  // 1 s
  testing::write_bytes(b, {'n', 'o'});
  set_glance_hook_for_tests(intake_slow_hook);
  auto drag = std::make_shared<WavDrag>();

  drag->clear();  // nothing stored: the generation stays
  EXPECT_EQ(drag->watch.lock()->generation, 0u);
  // Waiting until the first glance is inside the hook makes sure that it is the one held back.
  // Otherwise the second glance at a.wav could take the flag and wait in its place.
  drag->note(a);
  while (!g_intake_slow_waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  drag->note(b);
  EXPECT_EQ(wait_answer(*drag, b).phase, DragPhase::Unusable);
  drag->note(a);
  drag->note(a);  // the same path again changes nothing
  // Three changes of path, a, b and a, make 3; neither the early clear nor the repeated note
  // counts.
  EXPECT_EQ(drag->watch.lock()->generation, 3u);
  const DragReading answered = wait_answer(*drag, a);
  EXPECT_EQ(answered.phase, DragPhase::Glanced);
  EXPECT_FLOAT_EQ(answered.seconds, 1.0f);
  EXPECT_EQ(drag->phase(b).phase, DragPhase::Pending);  // another path

  // The first glance now sees a two-second file, but its watch is long gone.
  testing::write_bytes(a, testing::mono_wav(2000, 1000));
  // The released glance would report 2 s under generation 1 while the watch is at 3. The short
  // sleep gives its thread time to try.
  g_intake_slow_release = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FLOAT_EQ(drag->phase(a).seconds, 1.0f);

  drag->clear();
  // The stored path is now empty, so asking for a.wav reads as Pending although the watch itself
  // is Idle.
  EXPECT_EQ(drag->phase(a).phase, DragPhase::Pending);
  EXPECT_EQ(drag->watch.lock()->phase, DragPhase::Idle);
  EXPECT_EQ(drag->watch.lock()->generation, 4u);
  set_glance_hook_for_tests(nullptr);
}

}  // namespace
}  // namespace dobrix::files
