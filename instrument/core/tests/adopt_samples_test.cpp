/*
 * Checks how sounds and kits resolve their sample paths and load the files. A relative path is
 * joined to the base folder and the file read; the result tells whether anything changed, which a
 * joined path does even when the file is missing. Samples are shared and const, so a change puts a
 * new one in the slot, and comparing pointers shows that a slot was left alone.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/core/wav.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;

// By default there are no frames, which marks a sample as still to be loaded.
std::shared_ptr<const Sample> sample_at(std::string path, std::string name = "old",
                                        float rate = 0.0f, std::vector<float> frames = {}) {
  return std::make_shared<const Sample>(std::move(name), std::move(path), rate, std::move(frames));
}

// A temporary folder holding "kick.wav", a 16-bit WAV of two frames at 44100 Hz.
class AdoptSamples : public ::testing::Test {
 protected:
  fs::path dir;
  // 0.5 and -0.25 as 16-bit steps, 16384 and -8192 of 32768; both are exact, so the frames can be
  // compared with ==.
  const std::vector<float> kick_frames = {16384.0f / 32768.0f, -8192.0f / 32768.0f};

  void SetUp() override {
    // mkdtemp overwrites the X's in this string, so `dir` is taken from it only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "dobrix-adopt-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    write_kick(dir / "kick.wav");
  }
  void TearDown() override { fs::remove_all(dir); }

  void write_kick(const fs::path& at) {
    std::vector<uint8_t> bytes = encode_wav(Sample("wave", "", 44100.0f, {0.5f, -0.25f}));
    std::ofstream(at, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

TEST_F(AdoptSamples, LoadsAFileFoundBesideTheDocument) {
  Sound sound;
  // The wrong name and rate must both give way to the file's own.
  sound.osc[1].sample = sample_at("kick.wav", "custom", 7.0f);
  EXPECT_TRUE(sound.load_sample_files(dir));
  const Sample& s = *sound.osc[1].sample;
  EXPECT_EQ(s.path, (dir / "kick.wav").string());
  EXPECT_EQ(s.name, "kick.wav");
  EXPECT_EQ(s.rate, 44100.0f);
  EXPECT_EQ(s.frames, kick_frames);
  EXPECT_EQ(sound.osc[0].sample, nullptr);
}

TEST_F(AdoptSamples, JoiningKeepsDotComponents) {
  // The folder has to exist for the system to resolve "sub/.." when the file is opened, even
  // though the path text keeps it.
  fs::create_directory(dir / "sub");
  Sound sound;
  sound.osc[0].sample = sample_at("./kick.wav");
  EXPECT_TRUE(sound.adopt_samples(dir / "sub" / ".."));
  EXPECT_EQ(sound.osc[0].sample->path, (dir / "sub/.././kick.wav").string());
  EXPECT_EQ(sound.osc[0].sample->frames, kick_frames);
}

TEST_F(AdoptSamples, MissingFileKeepsTheJoinedPathAndIsNotJoinedAgain) {
  Patch kit;
  auto missing = sample_at("missing.wav", "mine", 22050.0f);
  kit.sounds[0].osc[0].sample = missing;
  kit.sounds[5].osc[3].sample = sample_at("also-missing.wav");
  EXPECT_TRUE(kit.adopt_samples(dir));
  for (auto [s, o, file] : {std::tuple{0, 0, "missing.wav"}, {5, 3, "also-missing.wav"}}) {
    const Sample& got = *kit.sounds[std::size_t(s)].osc[std::size_t(o)].sample;
    EXPECT_EQ(got.path, (dir / file).string()) << file;
    EXPECT_TRUE(got.frames.empty()) << file;
  }
  const Sample& first = *kit.sounds[0].osc[0].sample;
  EXPECT_EQ(first.name, "mine");
  EXPECT_EQ(first.rate, 22050.0f);
  EXPECT_EQ(missing->path, "missing.wav");  // other holders keep the old sample

  Patch before = kit;
  // The paths are absolute by now, so neither call has anything to join, and the files are still
  // missing.
  EXPECT_FALSE(kit.adopt_samples(std::nullopt));
  EXPECT_FALSE(kit.adopt_samples(dir));
  EXPECT_EQ(kit.sounds[0].osc[0].sample, before.sounds[0].osc[0].sample);
}

TEST_F(AdoptSamples, RelativePathWithoutBaseIsNoChange) {
  Sound sound;
  auto relative = sample_at("kick.wav");
  sound.osc[2].sample = relative;
  EXPECT_FALSE(sound.load_sample_files(std::nullopt));
  EXPECT_EQ(sound.osc[2].sample, relative);
}

TEST_F(AdoptSamples, SampleWithFramesIsNotReadAgain) {
  Sound sound;
  auto loaded = sample_at((dir / "kick.wav").string(), "kick.wav", 8000.0f, {0.125f});
  sound.osc[0].sample = loaded;
  // An empty path names no file, so this slot must not count as a change either.
  sound.osc[1].sample = sample_at("", "empty path");
  EXPECT_FALSE(sound.load_sample_files(dir));
  EXPECT_EQ(sound.osc[0].sample, loaded);
}

TEST_F(AdoptSamples, InvalidUtf8InThePathIsReplaced) {
  Sound sound;
  sound.osc[0].sample = sample_at("gone-\xFF.wav", "gone", 48000.0f);
  // True although no such file exists, because the path itself was rewritten.
  EXPECT_TRUE(sound.load_sample_files(dir));
  const Sample& s = *sound.osc[0].sample;
  // The byte FF can't occur in UTF-8; the three bytes EF BF BD encode U+FFFD, the replacement
  // character.
  EXPECT_EQ(s.path, (dir / "gone-\xEF\xBF\xBD.wav").string());
  EXPECT_EQ(s.name, "gone");
  EXPECT_EQ(s.rate, 48000.0f);
}

// A kit or sound is saved while one of its samples came from a folder named in Latin-1: the
// document still reads back, the kit is kept, and the sample shows as missing.
TEST(SamplePathsThatAreNotUtf8, WriteDocumentsThatReadBack) {
  // E9 is é in Latin-1, but in UTF-8 it would have to be followed by continuation bytes.
  const std::string path = "/home/u/caf\xE9/kick.wav";
  const std::string replaced = "/home/u/caf\xEF\xBF\xBD/kick.wav";
  Patch kit;
  kit.sounds[2].osc[1].sample = sample_at(path, "kick.wav", 44100.0f, {0.5f, -0.25f});
  kit.sounds[2].name = Name::capped("Kick", Name::kMaxChars);

  std::optional<Patch> read = Patch::from_json(Patch::to_json(kit));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->sounds[2].name.as_str(), "Kick");
  read->adopt_samples(std::nullopt);
  const Sample& missing = *read->sounds[2].osc[1].sample;
  EXPECT_EQ(missing.path, replaced);
  EXPECT_TRUE(missing.frames.empty());

  std::optional<Sound> sound = Sound::from_json(Sound::to_json(kit.sounds[2]));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->osc[1].sample->path, replaced);
}

TEST_F(AdoptSamples, FilesThatAreNotRegularAreNotReadAndDoNotBlock) {
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
  ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.wav");
  // /dev/zero never reaches an end, so reading it whole would not finish.
  for (fs::path p : {dir / "fifo.wav", dir / "folder.wav", fs::path("/dev/zero")}) {
    Sound sound;
    sound.osc[0].sample = sample_at(p.string());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sound.load_sample_files(std::nullopt)) << p;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << p;
    EXPECT_TRUE(sound.osc[0].sample->frames.empty()) << p;
    EXPECT_EQ(sound.osc[0].sample->path, p.string()) << p;
  }
}

}  // namespace
}  // namespace dobrix
