/*
 * Pins down the built-in content byte for byte: the factory sounds, the init sound, the demo kits
 * and the two sample files. Each text is parsed and written again and must come out unchanged, so
 * a change to a writer or to a text shows up here. The samples are checked through the WAV reader
 * and then by their raw header bytes.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "assets/demo_kits.h"
#include "assets/factory_sounds.h"
#include "instrument/core/wav.h"
#include "instrument/ui/library/factory_text.h"

namespace dobrix {
namespace {

TEST(FactoryContent, Forms) {
  // The order matters: `row` walks FACTORY_SOUNDS in step with this table, eight categories of ten
  // sounds, so "snare 1 simple" must be entry 10.
  const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> table = {
      {"kick",
       {"1 simple", "2 noisy", "3 clicky", "4 metal", "5 wobble", "6 sub", "7 punch", "8 donk",
        "9 rumble", "10 click"}},
      {"snare",
       {"1 simple", "2 quirky", "3 weird", "4 metal", "5 wobble", "6 tone", "7 noise", "8 clap",
        "9 rimshot", "10 loose"}},
      {"perc",
       {"1 simple", "2 quirky", "3 weird", "4 metal", "5 wobble", "6 cowbell", "7 conga", "8 wood",
        "9 agogo", "10 stick"}},
      {"tom",
       {"1 simple", "2 quirky", "3 weird", "4 metal", "5 wobble", "6 low", "7 synth", "8 slap",
        "9 bend", "10 ring"}},
      {"hat",
       {"1 simple", "2 quirky", "3 weird", "4 metal", "5 wobble", "6 closed", "7 open", "8 shaker",
        "9 zap", "10 pedal"}},
      {"ride",
       {"1 simple", "2 quirky", "3 weird", "4 metal", "5 wobble", "6 bell", "7 ping", "8 wash",
        "9 china", "10 sizzle"}},
      {"glitch",
       {"1 slice", "2 stutter", "3 burst", "4 chop", "5 drop", "6 shatter", "7 reverse", "8 bit",
        "9 skip", "10 hash"}},
      {"fx",
       {"1 sweep", "2 zap", "3 rise", "4 impact", "5 drone", "6 chord", "7 siren", "8 ufo", "9 sub",
        "10 air"}},
  };
  std::size_t row = 0;
  for (const auto& [category, names] : table) {
    for (std::string_view name : names) {
      // Stops before reading past the end when the table is longer than the array; the check after
      // the loops catches an array that is longer.
      ASSERT_LT(row, presets::FACTORY_SOUNDS.size());
      const presets::FactorySound& entry = presets::FACTORY_SOUNDS[row++];
      SCOPED_TRACE(std::string(category) + " " + std::string(name));
      EXPECT_EQ(entry.category, category);
      EXPECT_EQ(entry.name, name);
      std::optional<Sound> sound = Sound::from_json(entry.text);
      ASSERT_TRUE(sound);
      EXPECT_EQ(presets::factory_text(*sound), entry.text);
      // Inner names become pad names of the basics kits.
      EXPECT_EQ(sound->name.as_str(), name == "1 simple" ? category : name);
      for (const Macro& m : sound->macros) EXPECT_EQ(m.name.as_str(), "");
      for (const Osc& osc : sound->osc) {
        // No oscillator needs a sample, so these sounds load without any audio file.
        EXPECT_FALSE(osc.sample);
        EXPECT_NE(osc.wave, Wave::Wav);
      }
      for (const ModSlot& slot : sound->mods) {
        EXPECT_NE(slot.source.kind, ModSourceKind::Global);
      }
    }
  }
  EXPECT_EQ(row, presets::FACTORY_SOUNDS.size());

  std::optional<Sound> init = Sound::from_json(presets::INIT_SOUND);
  ASSERT_TRUE(init);
  EXPECT_EQ(init->name.as_str(), "Init");
  // The init sound has a writer of its own, so its round trip is checked apart from the factory
  // sounds.
  EXPECT_EQ(presets::init_text(*init), presets::INIT_SOUND);
  EXPECT_TRUE(presets::INIT_SOUND.starts_with("{\n    \"version\": 2,\n    \"sound\": {\n"));

  for (std::size_t k = 0; k < kits::DEMO_TEXTS.size(); ++k) {
    SCOPED_TRACE("demo kit " + std::to_string(k + 1));
    std::optional<Patch> kit = Patch::from_json(kits::DEMO_TEXTS[k]);
    ASSERT_TRUE(kit);
    // The demo texts are already in the form to_json writes, so loading and saving one changes no
    // byte.
    EXPECT_EQ(Patch::to_json(*kit), kits::DEMO_TEXTS[k]);
    EXPECT_EQ(kit->midi_channel, 0);
  }

  // Name and frame count of each sample, in the order of FACTORY_SAMPLES, which has kick 2 first.
  const std::vector<std::pair<std::string_view, uint64_t>> wavs = {
      {"dbq-demo-1-kit-3-kick-2.wav", 23614},
      {"dbq-demo-1-kit-3-kick-1.wav", 31120},
  };
  // The loop below indexes both lists with one counter, so a difference in size must stop the
  // test.
  ASSERT_EQ(kits::FACTORY_SAMPLES.size(), wavs.size());
  for (std::size_t i = 0; i < wavs.size(); ++i) {
    const kits::FactorySample& wav = kits::FACTORY_SAMPLES[i];
    SCOPED_TRACE(std::string(wav.name));
    EXPECT_EQ(wav.name, wavs[i].first);
    // The view over the bytes makes no copy; the payload reader takes unsigned bytes while the
    // asset is kept as characters.
    const auto* bytes = reinterpret_cast<const uint8_t*>(wav.bytes.data());
    std::optional<WavPayload> payload = wav_payload(std::span(bytes, wav.bytes.size()));
    ASSERT_TRUE(payload);
    // Format 1 is plain PCM in a WAV header.
    EXPECT_EQ(payload->format, 1);
    EXPECT_EQ(payload->channels, 1);
    EXPECT_EQ(payload->rate, 44100u);
    EXPECT_EQ(payload->bits, 16);
    // Mono 16-bit audio takes two bytes a frame: 23614 frames are 47228 bytes, and the whole file
    // is 47272.
    EXPECT_EQ(payload->data.size(), 2 * wavs[i].second);
    // One fmt chunk and one data chunk: nothing but the 44-byte header before the frames.
    EXPECT_EQ(wav.bytes.size(), 44 + 2 * wavs[i].second);
    // The tags sit at fixed offsets: 12 bytes of RIFF header, then a fmt chunk of 8 + 16 bytes,
    // which puts "data" at 36.
    EXPECT_EQ(wav.bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.bytes.substr(12, 4), "fmt ");
    EXPECT_EQ(wav.bytes.substr(36, 4), "data");
  }
}

}  // namespace
}  // namespace dobrix
