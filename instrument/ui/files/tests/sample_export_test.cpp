/*
 * Checks how saving a kit or sound puts its loaded samples beside the document as WAV files, and
 * how those files are named and reused. Patches are built in memory, the export call writes the
 * samples and returns JSON, and parsing that JSON shows which path each oscillator stores. The
 * round-trip test also writes the JSON to disk and loads it back, so later saves start from
 * samples that were read from files. The other tests cover the rows of missing and loose WAVs, the
 * stamps folded from them, and the climb to an existing folder.
 */
#include "instrument/ui/files/sample_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "instrument/ui/files/sample_stamp.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix::files {
namespace {

using SampleExport = dobrix::testing::TempHome;

// With the default empty path this is a sample that has audio but no file, which is what
// loose_rows looks for.
std::shared_ptr<const Sample> export_sample(std::string name, std::string path = "") {
  return std::make_shared<const Sample>(std::move(name), std::move(path), 44100.0f,
                                        std::vector<float>{0.25f, -0.5f});
}

void put(Patch& kit, std::size_t slot, std::size_t osc, std::shared_ptr<const Sample> sample,
         Wave wave = Wave::Wav) {
  kit.sounds[slot].osc[osc].wave = wave;
  kit.sounds[slot].osc[osc].sample = std::move(sample);
}

std::string saved_path(const std::string& json, std::size_t slot, std::size_t osc) {
  std::optional<Patch> kit = Patch::from_json(json);
  if (!kit || !kit->sounds[slot].osc[osc].sample) return "<none>";
  return kit->sounds[slot].osc[osc].sample->path;
}

TEST_F(SampleExport, WritesLoadedSamplesBesideTheKitUnderBareNames) {
  Patch kit = Patch::initial();
  auto shared = export_sample("snare");
  put(kit, 0, 2, export_sample("kick.wav", "/elsewhere/kick.wav"));
  put(kit, 5, 3, export_sample("wave"));
  // One sample object in two oscillators still yields two files, since the name carries the place.
  put(kit, 1, 0, shared);
  put(kit, 1, 1, shared);
  put(kit, 2, 0, export_sample("../../x.wav"));
  // No frames and a zero rate stand for a sample whose file could not be found: there is nothing
  // to write, so its stored path has to survive the save.
  put(kit, 3, 0, std::make_shared<const Sample>("gone.wav", "/gone/gone.wav", 0.0f,
                                                std::vector<float>{}));
  put(kit, 4, 1, export_sample("   "), Wave::Saw);
  const Patch before = kit;

  const std::string json = export_kit(kit, home / "my-kit.json").json;
  EXPECT_EQ(kit, before);
  // Copying a Patch shares its sample pointers, so equal pointers show that the export did not
  // swap in a new sample with the new path.
  EXPECT_EQ(kit.sounds[0].osc[2].sample, before.sounds[0].osc[2].sample);
  struct Case {
    std::size_t slot, osc;
    const char* file;
  };
  // Slots and oscillators count from 0 but names count from 1: slot 0, osc 2 gives "-sound1-osc3".
  // The folder part of "../../x.wav" is dropped, which keeps the file in the kit's folder, and a
  // blank name becomes "wave". The Saw oscillator at (4, 1) has its sample written too.
  const Case cases[] = {
      {0, 2, "kick-sound1-osc3.wav"}, {5, 3, "wave-sound6-osc4.wav"},
      {1, 0, "snare-sound2-osc1.wav"}, {1, 1, "snare-sound2-osc2.wav"},
      {2, 0, "x-sound3-osc1.wav"},     {4, 1, "wave-sound5-osc2.wav"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(std::filesystem::is_regular_file(home / c.file)) << c.file;
    EXPECT_EQ(saved_path(json, c.slot, c.osc), c.file);
  }
  EXPECT_EQ(saved_path(json, 3, 0), "/gone/gone.wav");
  EXPECT_FALSE(std::filesystem::exists(home / "gone-sound4-osc1.wav"));

  // Without a folder in the path nothing is written and the paths stay.
  const std::string bare = export_kit(kit, "kit.json").json;
  EXPECT_EQ(saved_path(bare, 0, 2), "/elsewhere/kick.wav");
}

TEST_F(SampleExport, SoundsAreNamedAfterTheirPad) {
  Sound sound = Patch::initial().sounds[0];
  sound.osc[0].wave = Wave::Wav;
  sound.osc[0].sample = export_sample("clap.wav");
  // The 4 is the pad's zero-based slot, hence "sound5" in the file name.
  const std::string json = export_sound(sound, home / "s.json", 4).json;
  EXPECT_TRUE(std::filesystem::is_regular_file(home / "clap-sound5-osc1.wav"));
  std::optional<Sound> read = Sound::from_json(json);
  ASSERT_TRUE(read && read->osc[0].sample);
  EXPECT_EQ(read->osc[0].sample->path, "clap-sound5-osc1.wav");
}

TEST_F(SampleExport, StemsDropWhatAnEarlierSaveAdded) {
  // The extension goes first, then one place suffix, then a number a save could have added: "kick
  // 2-sound4-osc3.wav" becomes "kick 2", then "kick". Numbering starts at 2 and has no leading
  // zero, so "Tom 1" and "hat 07" keep theirs. A suffix with nothing before it leaves "wave", and
  // " 2" keeps its digit because nothing else would remain.
  const std::pair<const char*, const char*> cases[] = {
      {"kick.wav", "kick"},
      {"kick-sound1-osc1.wav", "kick"},
      {"kick 2-sound4-osc3.wav", "kick"},
      {"kick-sound1-osc1-sound1-osc1.wav", "kick-sound1-osc1"},
      {"kick 12.wav", "kick"},
      {"Tom 1.wav", "Tom 1"},
      {"hat 07.wav", "hat 07"},
      {"a-soundx-osc1.wav", "a-soundx-osc1"},
      {"a-sound1-osc.wav", "a-sound1-osc"},
      {"-sound1-osc1.wav", "wave"},
      {"   ", "wave"},
      {" 2", "2"},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(export_stem(name), stem) << name;
}

// Names fit in 255 bytes: the stem is cut on a character boundary and loses what a later save
// would strip again, so the name stays the same from save to save.
TEST_F(SampleExport, LongStemsAreCutToFitTheName) {
  const std::string place = "-sound6-osc4";  // with ".wav", 16 bytes
  const auto drums = [](int k) {
    std::string text;
    for (int i = 0; i < k; ++i) text += "\xE9\xBC\x93";  // three bytes each
    return text;
  };
  struct Case {
    std::string what, stem;
    std::size_t n;
    std::string name;
  };
  // Suffix and extension take 16 bytes, leaving 239 for the stem, or 237 once " 3" is added. 81
  // drums are 243 bytes; 79 fill 237, and an 80th would end at 240. In the last case the cut falls
  // right after the four spaces, and trimming then removes " 7" and " 12" in turn, leaving the 230
  // letters.
  const std::vector<Case> cases = {
      {"fits", "kick", 1, "kick-sound6-osc4.wav"},
      {"fits with its number", "kick", 2, "kick 2-sound6-osc4.wav"},
      {"exactly 255", std::string(239, 'k'), 1, std::string(239, 'k') + place + ".wav"},
      {"one byte over", std::string(240, 'k'), 1, std::string(239, 'k') + place + ".wav"},
      {"room for the number", std::string(240, 'k'), 3, std::string(237, 'k') + " 3" + place + ".wav"},
      {"on a character boundary", drums(81), 1, drums(79) + place + ".wav"},
      {"white space at the cut", std::string(236, 'k') + "    x", 1, std::string(236, 'k') + place + ".wav"},
      {"a number at the cut", std::string(230, 'k') + " 12 7    " + std::string(9, 'x'), 1,
       std::string(230, 'k') + place + ".wav"},
  };
  for (const Case& c : cases) {
    const std::string name = export_file_name(c.stem, c.n, place);
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_LE(name.size(), 255u) << c.what;
    // A later save strips only what this one added.
    if (c.n == 1) {
      // This holds for n = 1 only: export_stem takes the " 2" off a numbered name, so rebuilding
      // with 1 would give a different one.
      EXPECT_EQ(export_file_name(export_stem(name), 1, place), name) << c.what;
    }
  }
}

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The JSON names samples beside the document without a folder, so adopt_samples needs the
// document's own folder to find them.
Patch read_back(const std::filesystem::path& file) {
  std::optional<Patch> kit = Patch::from_json(text_of(file));
  if (!kit) return Patch::initial();
  kit->adopt_samples(file.parent_path());
  return *kit;
}

// Returns an empty vector when there is no sample; callers read it with at(0), which then throws
// and fails the test instead of reading out of range.
std::vector<float> frames_at(const Patch& kit, std::size_t slot, std::size_t osc) {
  const auto& sample = kit.sounds[slot].osc[osc].sample;
  return sample ? sample->frames : std::vector<float>{};
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Directory iteration has no fixed order, so the names are sorted before they are compared with
  // a list.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void save(const Patch& kit, const std::filesystem::path& file) {
  const Exported out = export_kit(kit, file);
  // A fatal assertion returns from this helper only: after an export error the document is not
  // written, but the calling test goes on.
  ASSERT_FALSE(out.error) << out.error.message();
  std::ofstream(file, std::ios::binary) << out.json;
}

// Two kits whose samples share a name keep their own sounds; saving a kit again, as it is or
// as loaded back, writes no further files; a file changed since it was read is never replaced.
TEST_F(SampleExport, KitsInOneFolderKeepTheirOwnSamplesAndNamesDoNotGrow) {
  Patch a = Patch::initial();
  put(a, 0, 0, std::make_shared<const Sample>("kick.wav", "/a/kick.wav", 44100.0f,
                                              std::vector<float>{0.5f, 0.5f}));
  Patch b = Patch::initial();
  // Same name and same place as in the first kit, with the sign flipped, so the sign of a frame
  // read back tells whose audio it is.
  put(b, 0, 0, std::make_shared<const Sample>("kick.wav", "/b/kick.wav", 44100.0f,
                                              std::vector<float>{-0.5f, -0.5f}));
  save(a, home / "a.json");
  save(b, home / "b.json");
  // A space sorts before "-", which puts "kick 2-" ahead of "kick-".
  EXPECT_EQ(folder_names(home), (std::vector<std::string>{"a.json", "b.json", "kick 2-sound1-osc1.wav",
                                                          "kick-sound1-osc1.wav"}));
  EXPECT_GT(frames_at(read_back(home / "a.json"), 0, 0).at(0), 0.4f);
  EXPECT_LT(frames_at(read_back(home / "b.json"), 0, 0).at(0), -0.4f);

  // The in-memory kit still carries its first path, so it must recognise its audio in the file an
  // earlier save wrote; the reloaded kits must settle on the files they were read from.
  for (int i = 0; i < 3; ++i) {
    save(a, home / "a.json");
    save(read_back(home / "a.json"), home / "a.json");
    save(read_back(home / "b.json"), home / "b.json");
  }
  EXPECT_EQ(folder_names(home), (std::vector<std::string>{"a.json", "b.json", "kick 2-sound1-osc1.wav",
                                                          "kick-sound1-osc1.wav"}));
  EXPECT_EQ(saved_path(read_file(home / "b.json"), 0, 0), "kick 2-sound1-osc1.wav");
  EXPECT_LT(frames_at(read_back(home / "b.json"), 0, 0).at(0), -0.4f);

  // The file changed on disk since the kit was read: it stays, and the kit's own sound takes the
  // next free name.
  const Patch loaded = read_back(home / "a.json");
  write_file(home / "kick-sound1-osc1.wav", "changed");
  save(loaded, home / "a.json");
  EXPECT_EQ(read_file(home / "kick-sound1-osc1.wav"), "changed");
  // The plain name now holds other bytes and number 2 holds the second kit's sound, so 3 is the
  // first free one.
  EXPECT_EQ(saved_path(read_file(home / "a.json"), 0, 0), "kick 3-sound1-osc1.wav");
  EXPECT_GT(frames_at(read_back(home / "a.json"), 0, 0).at(0), 0.4f);

  // A sample moved to another place takes that place's suffix.
  Patch moved = read_back(home / "a.json");
  // The sample arrives from "kick 3-sound1-osc1.wav". Its stem is "kick" again, and since no file
  // has the suffix for slot 2, osc 1, no number is needed.
  put(moved, 2, 1, moved.sounds[0].osc[0].sample);
  moved.sounds[0].osc[0].sample = nullptr;
  save(moved, home / "a.json");
  EXPECT_EQ(saved_path(read_file(home / "a.json"), 2, 1), "kick-sound3-osc2.wav");
}

TEST_F(SampleExport, RowsListOnlyWavOscillators) {
  Patch kit = Patch::initial();
  put(kit, 0, 1, std::make_shared<const Sample>("kick.wav", "/no/kick.wav", 0.0f, std::vector<float>{}));
  put(kit, 2, 3, export_sample("dropped"));
  // Missing and loose samples are both repeated under other waves, and neither may produce a row.
  put(kit, 4, 0, std::make_shared<const Sample>("hat.wav", "/no/hat.wav", 0.0f, std::vector<float>{}),
      Wave::Sin);
  put(kit, 4, 1, export_sample("dropped too"), Wave::Tri);
  EXPECT_EQ(missing_rows(kit), (std::vector<MissingWav>{{"kick.wav", "/no/kick.wav", 0, 1}}));
  const std::vector<LooseWav> loose = loose_rows(kit);
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0].slot, 2u);
  EXPECT_EQ(loose[0].osc, 3u);
  EXPECT_TRUE(loose[0].from_scan);
  EXPECT_EQ(loose[0].sample->name, "dropped");
}

// Rebuilds the expected stamp independently, one XOR and one multiplication per word. The order of
// the words matters, and the unsigned product wraps modulo 2^64 by design.
std::uint64_t fold_words(std::initializer_list<std::uint64_t> words) {
  std::uint64_t h = EMPTY_STAMP;
  for (std::uint64_t w : words) h = (h ^ w) * 0x100000001b3ull;
  return h;
}

TEST_F(SampleExport, StampsFoldTheRowsWords) {
  Patch kit = Patch::initial();
  // Written out as a number, so a change to EMPTY_STAMP fails here even though fold_words would
  // follow it.
  EXPECT_EQ(missing_stamp(kit), 0xcbf29ce484222325ull);
  EXPECT_EQ(loose_stamp(kit), 0xcbf29ce484222325ull);

  put(kit, 1, 2, std::make_shared<const Sample>("a", "ab", 0.0f, std::vector<float>{}));
  // A missing row folds slot, oscillator and the bytes of the path; the name "a" is not part of
  // it.
  EXPECT_EQ(missing_stamp(kit), fold_words({1, 2, 'a', 'b'}));
  put(kit, 3, 0, export_sample("loose"));
  // A loose row folds slot, oscillator, frame count and the bits of the first frame, so the second
  // frame, -0.5, does not count.
  EXPECT_EQ(loose_stamp(kit), fold_words({3, 0, 2, std::bit_cast<std::uint32_t>(0.25f)}));

  struct Change {
    const char* what;
    std::shared_ptr<const Sample> sample;
    bool missing_moves;
  };
  const std::uint64_t missing_before = missing_stamp(kit);
  const std::uint64_t loose_before = loose_stamp(kit);
  // Each change alters one folded word of the loose row, and the missing stamp must not move with
  // it.
  const Change changes[] = {
      {"first frame", std::make_shared<const Sample>("loose", "", 44100.0f, std::vector<float>{0.5f, -0.5f}), false},
      {"length", std::make_shared<const Sample>("loose", "", 44100.0f, std::vector<float>{0.25f}), false},
  };
  for (const Change& c : changes) {
    Patch changed = kit;
    put(changed, 3, 0, c.sample);
    EXPECT_NE(loose_stamp(changed), loose_before) << c.what;
    EXPECT_EQ(missing_stamp(changed), missing_before) << c.what;
  }
  Patch moved = kit;
  put(moved, 1, 2, std::make_shared<const Sample>("a", "ac", 0.0f, std::vector<float>{}));
  EXPECT_NE(missing_stamp(moved), missing_before);
}

TEST_F(SampleExport, DeepestDirClimbsToAnExistingFolder) {
  std::filesystem::create_directories(home / "a");
  EXPECT_EQ(deepest_dir(home / "a"), home / "a");
  // Three parts are absent here, the file and two folders, and the climb stops at the first folder
  // that exists.
  EXPECT_EQ(deepest_dir(home / "a/gone1/gone2/kick.wav"), home / "a");
  EXPECT_EQ(deepest_dir(""), std::nullopt);
  EXPECT_EQ(deepest_dir("kick.wav"), std::nullopt);
  // A relative path whose parts do not exist runs out of parents, which gives no folder rather
  // than the working directory.
  EXPECT_EQ(deepest_dir("nothere/kick.wav"), std::nullopt);
}

}  // namespace
}  // namespace dobrix::files
