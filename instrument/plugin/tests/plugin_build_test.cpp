// The instrument as the plug-in library carries it: no standalone link, so no device answers,
// no settings watcher and no channel hand-over; plus the static parameter list and the tail.

#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/event_list.h"
#include "instrument/core/tables.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/plugin/standalone_link.h"
#include "instrument/plugin/tests/dobrix_ui_fixture.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/plugin/varne_runtime.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_store.h"

namespace dobrix {
namespace {

// Each test in a home folder of its own: the kit catalog and settings live there.
class PluginBuild : public TempHomeTest {};

// Eight threads ask for the static list at once, so a first build that raced would show up as a
// list differing from the fresh one.
TEST_F(PluginBuild, StaticParameterListIsBuiltOnceAndMatchesAFreshSet) {
  const std::vector<varne::ParamInfo> fresh = DobrixParams().param_infos();
  std::vector<std::vector<varne::ParamInfo>> got(8);
  std::vector<std::thread> threads;
  // The vector already has its eight elements and each thread writes only its own, so no lock is
  // needed; the lists are read after the joins.
  for (auto& list : got) {
    threads.emplace_back([&list] { list = HotShellWrapper::param_infos_static(); });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(fresh.size(), 1042u);
  EXPECT_EQ(fresh.front().name, "Sound 1 Level");
  EXPECT_EQ(fresh.back().name, "Macro G16");
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], fresh) << "thread " << i;
}

// The four values are steps from 0 to 127, not seconds; adsr_seconds_lut gives the seconds for a
// step.
Adsr amp_envelope(int32_t attack, int32_t decay, int32_t sustain, int32_t release) {
  return Adsr{attack, decay, sustain, release};
}

// Deals the envelopes out to the sounds in turn, starting over when the list runs out: one entry
// goes to every sound. The list must not be empty, as its size is the divisor.
Patch kit_with_amps(const std::vector<Adsr>& amps) {
  Patch kit;
  for (std::size_t s = 0; s < kit.sounds.size(); ++s) kit.sounds[s].amp = amps[s % amps.size()];
  return kit;
}

TEST_F(PluginBuild, TailOfTheLongestAmplitudeEnvelope) {
  const auto& t = adsr_seconds_lut();
  // All sustains 0: attack and decay only.
  const Patch dry = kit_with_amps({amp_envelope(10, 60, 0, 127), amp_envelope(40, 90, 0, 0),
                                   amp_envelope(0, 0, 0, 0)});
  // With sustain at 0 nothing is left to release, so the 127 in the first envelope adds no time.
  // The tail is the longest single sum, not the longest attack plus the longest decay.
  const float longest = std::max(t[10] + t[60], t[40] + t[90]);
  EXPECT_EQ(dry.tail_samples(44100.0f), static_cast<uint32_t>(std::ceil(44100.0f * longest)));

  // Full sustain, shortest release: the fall from 1 to 0.001 and the straight end.
  const Adsr held = amp_envelope(20, 30, 127, 0);
  // Falling to 0.001 takes ln(1000), about 6.908 time constants, and the straight end adds 0.2.
  // The next check pins this in seconds: 0.0071 / 7.108 puts t[0] at about one millisecond.
  const float expected = t[20] + t[30] + t[0] * (std::log(1000.0f) + 0.2f);
  EXPECT_NEAR(held.ring_seconds(), expected, 1e-6f);
  EXPECT_NEAR(held.ring_seconds() - t[20] - t[30], 0.0071f, 0.00005f);

  // Odd rates fall back to 48000.
  const Patch one = kit_with_amps({amp_envelope(0, 64, 0, 0)});
  // Step 64 for the decay makes the tail depend on the rate well beyond rounding, so a wrong
  // fallback rate would give another count.
  const uint32_t at_48k = static_cast<uint32_t>(std::ceil(48000.0f * (t[0] + t[64])));
  for (float rate : {0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(one.tail_samples(rate), at_48k) << rate;
  }

  // Too long to count saturates.
  const Patch slow = kit_with_amps({amp_envelope(127, 0, 0, 0)});
  // At 1e12 samples a second anything over about 4.3 ms exceeds 32 bits. The count stops at 2^32 -
  // 1, because converting a float that is out of range to an integer is undefined in C++.
  EXPECT_EQ(slow.tail_samples(1e12f), 4294967295u);
}

// Writes down the notes the logic plays; everything else is silent.
struct NoteLogEngine {
  explicit NoteLogEngine(float) {}
  void set_sample_rate(float) {}
  void silence_all() {}
  void set_shown(std::optional<uint8_t>) {}
  void set_clock_override(bool) {}
  void set_kit_tempo(float) {}
  void set_host_tempo(float) {}
  void set_host_playing(bool) {}
  void set_host_beats(double) {}
  void note_on_channel(const Patch&, uint8_t ch, uint8_t note, float) {
    // Kept in call order with the channel counted from 0, so the test can compare the whole list
    // at once.
    played.emplace_back(ch, note);
  }
  void note_off_channel(const Patch&, uint8_t, uint8_t) {}
  void release_keyboard(const Patch&) {}
  void poly_aftertouch(const Patch&, uint8_t, float) {}
  void channel_pressure(const Patch&, uint8_t, float) {}
  void cc_channel(const Patch&, uint8_t, uint8_t, float) {}
  void pitch_bend(float) {}
  void take_macro_glides(GlideMail&, Patch&) {}
  void advance_macro_glides(Patch&) {}
  void render(const Patch&, std::span<float> left, std::span<float> right, std::size_t frames) {
    std::fill_n(left.begin(), frames, 0.0f);
    std::fill_n(right.begin(), frames, 0.0f);
  }
  void publish(Viz&, const Patch&) {}

  std::vector<std::pair<uint8_t, uint8_t>> played;
};

// With no link to pass the channel on to, the logic itself has to drop notes on other channels,
// from the program change onwards and within the same block.
TEST_F(PluginBuild, ProgramChangeToAUserKitFiltersTheRestOfTheBlockWithoutALink) {
  ASSERT_EQ(standalone_link(), nullptr);
  const std::filesystem::path folder = home_ / "my kits";
  std::filesystem::create_directories(folder);
  Patch ten = kits::basics_patch(2);
  // Channel 10 counted from 1 is channel 9 in the events below.
  ten.midi_channel = 10;
  std::ofstream(folder / "ten.json") << Patch::to_json(ten);
  kits::add(folder);
  // The bank number is given out when the folder is added, so it is read back from the store
  // instead of being assumed.
  const uint8_t bank = kits::load_store().banks.at(kits::source_key(folder));
  kits::cache(true);

  auto params = DobrixParams::create();
  auto logic = BasicDobrix<NoteLogEngine>::init(params, {});
  const uint8_t note = logic->dsp().kit.sounds[0].note;

  std::vector<std::vector<float>> out(2, std::vector<float>(256));
  std::vector<std::span<float>> outs(out.begin(), out.end());
  varne::AudioBuffer buffer{.inputs = {}, .outputs = outs, .offset = 0, .num_samples = 256};
  varne::EventList in;
  // Bank select comes before the program change at the same frame; the order in the list decides,
  // as the program is looked up in the bank selected by then.
  in.push(varne::Event{varne::ControlChange{0, 0, 0, bank}, 10, 0});
  in.push(varne::Event{varne::ProgramChange{0, 0, 0}, 10, 0});
  // Ten frames after the change: channels 0 and 3 must be dropped, and both notes on channel 9
  // must get through.
  for (uint8_t channel : {0, 9, 3, 9}) {
    in.push(varne::Event{varne::NoteOn{0, channel, note, 100}, 20, 0});
  }
  varne::EventList events;
  varne::ProcessContext context{.transport = {},
                                .output_events = events,
                                .sample_rate = 48000.0,
                                .num_samples = 256,
                                .mode = varne::ProcessMode::Realtime};
  logic->process(*params, buffer, in, context);

  EXPECT_EQ(logic->dsp().kit.midi_channel, 10);
  std::size_t changes = 0;
  // The list can hold events of other kinds, so only parameter changes are counted; each true adds
  // 1.
  for (const auto& e : events.events) changes += std::holds_alternative<varne::ParamChange>(e.body);
  EXPECT_EQ(changes, 1042u);
  const std::vector<std::pair<uint8_t, uint8_t>> played = {{9, note}, {9, note}};
  EXPECT_EQ(logic->dsp().engine.played, played);
}

// Linux keeps one entry per thread of the process in this folder. Names starting with a dot are
// the folder itself and its parent; the result is 0 if the folder can't be opened.
std::size_t thread_count() {
  std::size_t n = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return n;
}

class PluginBuildUi : public testing::DobrixUiFixture {};

TEST_F(PluginBuildUi, EditorFramesStartNoThread) {
  ASSERT_EQ(standalone_link(), nullptr);
  DobrixUi ui = make();
  frame(ui);  // the harness's own first-frame set-up
  const std::size_t before = thread_count();
  for (int i = 0; i < 10; ++i) frame(ui);
  EXPECT_EQ(thread_count(), before);
  // One frame before the count was taken and ten after it, so the editor did run each time.
  EXPECT_EQ(frames_, 11);
}

TEST_F(PluginBuild, LinksNoDeviceLibrary) {
  // Every shared library loaded into this process shows up here with its path, including those
  // pulled in by other libraries.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    EXPECT_EQ(line.find("librtaudio"), std::string::npos) << line;
    EXPECT_EQ(line.find("librtmidi"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace dobrix
