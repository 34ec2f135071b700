/*
 * Drives the plug-in's audio logic one block at a time and checks what it does to the engine, the
 * kit, the parameters and the host's event list. Most tests replace the engine with a recorder, so
 * the order of calls can be compared as text; the last ones use the real engine to count
 * allocations or look at the hand-over that frees memory elsewhere. State lasts from block to
 * block, so many tests run one block first to set the values that the next is compared with.
 * fresh() starts again from the default kit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "instrument/core/support_dir.h"
#include "instrument/plugin/dobrix.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/param/plain_value.h"
#include "testing/alloc_counter.h"
#include "testing/bytes_of.h"

namespace dobrix {
namespace {

// Texts are cut at 95 characters. The small integers passed in are promoted to int on the way,
// which is why %d fits a uint8_t.
std::string fmt(const char* format, auto... args) {
  char text[96];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Writes down what the logic asks of the engine: the playing calls in `log`, the block set-up in
// plain fields. A render fills left with 1 and right with 3.
struct RecordingEngine {
  explicit RecordingEngine(float r) : rate(r) {}

  // Counted as well as stored, so that a test can tell a repeated call from none.
  void set_sample_rate(float r) {
    rate = r;
    ++rate_calls;
  }
  void silence_all() { ++silenced; }
  void set_shown(std::optional<uint8_t> s) { shown = s; }
  void set_clock_override(bool on) { clock_override = on; }
  void set_kit_tempo(float bpm) { kit_tempo = bpm; }
  void set_host_tempo(float bpm) { host_tempo = bpm; }
  void set_host_playing(bool on) { host_playing = on; }
  void set_host_beats(double beats) { host_beats = beats; }

  void note_on_channel(const Patch&, uint8_t ch, uint8_t note, float v) {
    log.push_back(fmt("on %d %d %.3f", ch, note, v));
  }
  void note_off_channel(const Patch&, uint8_t ch, uint8_t note) {
    log.push_back(fmt("off %d %d", ch, note));
  }
  void release_keyboard(const Patch&) { ++keyboard_releases; }
  void poly_aftertouch(const Patch&, uint8_t note, float v) {
    log.push_back(fmt("poly %d %.3f", note, v));
  }
  void channel_pressure(const Patch&, uint8_t ch, float v) {
    log.push_back(fmt("chan %d %.3f", ch, v));
  }
  void cc_channel(const Patch&, uint8_t ch, uint8_t n, float v) {
    log.push_back(fmt("cc %d %d %.3f", ch, n, v));
  }
  void pitch_bend(float v) { log.push_back(fmt("bend %.4f", v)); }

  // Only counts and leaves the orders where they are, so a test can take them from the mailbox
  // itself after the block.
  void take_macro_glides(GlideMail&, Patch&) { ++glide_takes; }
  // A glide "moves" kit macro `glide_macro` to `glide_value`.
  void advance_macro_glides(Patch& kit) {
    // A negative index means that no glide is running.
    if (glide_macro >= 0) kit.macros[std::size_t(glide_macro)].value = glide_value;
  }

  // Two different constants let a test tell left, right and their mean apart in the output.
  void render(const Patch&, std::span<float> left, std::span<float> right, std::size_t frames) {
    renders.push_back(frames);
    log.push_back(fmt("render %zu", frames));
    std::fill_n(left.begin(), frames, 1.0f);
    std::fill_n(right.begin(), frames, 3.0f);
  }
  void publish(Viz&, const Patch&) { ++publishes; }

  float rate;
  int rate_calls = 0;
  int silenced = 0;
  std::optional<uint8_t> shown;
  bool clock_override = false;
  float kit_tempo = 0.0f;
  float host_tempo = 0.0f;
  bool host_playing = false;
  double host_beats = 0.0;
  int keyboard_releases = 0;
  int glide_takes = 0;
  int glide_macro = -1;
  int32_t glide_value = 0;
  int publishes = 0;
  std::vector<std::size_t> renders;
  std::vector<std::string> log;
};

using Logic = BasicDobrix<RecordingEngine>;

varne::Event at(uint32_t offset, varne::EventBody body) { return varne::Event{body, offset, 0}; }

struct Block {
  std::size_t frames = 256;
  std::vector<varne::Event> events{};
  std::size_t channels = 2;
  std::size_t offset = 0;  // the chunk's start within the channels
  varne::TransportInfo transport{};
  double rate = 48000.0;
  varne::ProcessMode mode = varne::ProcessMode::Realtime;
};

struct Ran {
  std::vector<std::vector<float>> out;
  varne::EventList events;
};

// Differs from the 1, 2 and 3 that a block can write, so a frame that still holds it was not
// touched.
constexpr float kUntouched = 9.0f;

// Runs one chunk over channels pre-filled with kUntouched.
template <class L>
Ran run(L& logic, DobrixParams& params, const Block& b) {
  Ran ran;
  // Leaves eight spare frames after the chunk, and `offset` frames before it, so that writing
  // outside the chunk shows up.
  ran.out.assign(b.channels, std::vector<float>(b.offset + b.frames + 8, kUntouched));
  std::vector<std::span<float>> outs;
  for (auto& c : ran.out) outs.emplace_back(c);
  // The spans cover whole channels; only offset and num_samples mark out the chunk.
  varne::AudioBuffer buffer{
      .inputs = {}, .outputs = outs, .offset = b.offset, .num_samples = b.frames};
  varne::EventList in;
  for (const auto& e : b.events) in.push(e);
  varne::ProcessContext context{.transport = b.transport,
                                .output_events = ran.events,
                                .sample_rate = b.rate,
                                .num_samples = b.frames,
                                .mode = b.mode};
  logic.process(params, buffer, in, context);
  return ran;
}

using testing::bytes_of;

class DobrixProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folder.
    home_ = std::filesystem::temp_directory_path() /
            ("dobrix-process-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home_);
    // Comes before fresh(), so that whatever the logic looks up in the support folder while it
    // starts is found under the temporary home.
    set_home_override_for_tests(home_);
    fresh();
  }
  void TearDown() override {
    set_home_override_for_tests(std::nullopt);
    std::filesystem::remove_all(home_);
  }

  // Replaces both the parameters and the logic, so the engine's counters, the selected bank and
  // the seen values start over too.
  void fresh() {
    params_ = DobrixParams::create();
    logic_ = Logic::init(params_, {});
  }
  // Replaces the shared kit and lets one block adopt it.
  void use_kit(const Patch& kit) {
    params_->patch.replace(kit);
    // The parameters have to follow the kit, because a moved host value wins over a newly adopted
    // kit, as NewSharedKitIsAdoptedUnderTheHostValues shows.
    for (ParamKey key : ParamKey::all()) params_->param(key).param.set_plain(read_plain(kit, key));
    run(*logic_, *params_, {});
    // Drops the adopting block's render from the log. The engine's counters keep counting.
    engine().log.clear();
  }
  // This reference and the one to the kit point into logic_ and go stale when fresh() replaces it.
  RecordingEngine& engine() { return logic_->dsp().engine; }
  Patch& kit() { return logic_->dsp().kit; }
  varne::FloatParam& param(ParamKey key) { return params_->param(key).param; }

  std::filesystem::path home_;
  std::shared_ptr<DobrixParams> params_;
  std::unique_ptr<Logic> logic_;
};

TEST_F(DobrixProcess, RendersInSpansUpToEachEvent) {
  const varne::NoteOn on{0, 0, 48, 127};
  struct Case {
    std::string name;
    std::size_t frames;
    std::vector<varne::Event> events;
    std::vector<std::string> log;
  };
  // No render is longer than 8192 frames: 20000 becomes 8192 + 8192 + 3616, and the 8500 frames
  // before an event become 8192 + 308. An event at offset 0 causes no empty render, and one at or
  // past the chunk's end is dropped.
  const std::vector<Case> cases = {
      {"no events", 20000, {}, {"render 8192", "render 8192", "render 3616"}},
      {"event inside", 100, {at(40, on)}, {"render 40", "on 0 48 1.000", "render 60"}},
      {"event at 0", 10, {at(0, on)}, {"on 0 48 1.000", "render 10"}},
      {"two at one offset",
       10,
       {at(4, on), at(4, varne::NoteOff{0, 0, 48, 0})},
       {"render 4", "on 0 48 1.000", "off 0 48", "render 6"}},
      {"event at the end", 10, {at(10, on)}, {"render 10"}},
      {"event past the end",
       10,
       {at(3, on), at(50, on)},
       {"render 3", "on 0 48 1.000", "render 7"}},
      {"empty chunk", 0, {at(0, on)}, {}},
      {"long span before an event",
       9000,
       {at(8500, on)},
       {"render 8192", "render 308", "on 0 48 1.000", "render 500"}},
  };
  for (const auto& c : cases) {
    fresh();
    run(*logic_, *params_, {.frames = c.frames, .events = c.events});
    EXPECT_EQ(engine().log, c.log) << c.name;
    // The display is updated once per block, however many spans it was cut into, and also for a
    // chunk of no frames.
    EXPECT_EQ(engine().publishes, 1) << c.name;
  }
}

TEST_F(DobrixProcess, OutputCopy) {
  struct Case {
    std::size_t channels;
    std::vector<float> expected;  // per channel inside the chunk
  };
  // One channel gets the mean, (1 + 3) / 2 = 2. A third channel is left as the host passed it.
  const std::vector<Case> cases = {{1, {2.0f}}, {2, {1.0f, 3.0f}}, {3, {1.0f, 3.0f, kUntouched}}};
  for (const auto& c : cases) {
    const Ran ran = run(*logic_, *params_, {.frames = 32, .channels = c.channels, .offset = 16});
    for (std::size_t ch = 0; ch < c.channels; ++ch) {
      for (std::size_t i = 0; i < ran.out[ch].size(); ++i) {
        // The chunk starts at frame 16 and has 32 frames, so it covers 16 to 47 of the 56.
        const bool inside = i >= 16 && i < 48;
        ASSERT_EQ(ran.out[ch][i], inside ? c.expected[ch] : kUntouched)
            << c.channels << " channels, channel " << ch << ", frame " << i;
      }
    }
  }
}

TEST_F(DobrixProcess, KitSyncWritesMovesBeyondTheTolerance) {
  struct Case {
    std::string name;
    ParamKey key;
    double from;
    double step;
    int blocks;
    double kit_value;  // afterwards
  };
  // A move is measured from the value seen in the previous block, not from the kit. The level ramp
  // therefore ends at 53 with the kit still at 50, since each step is only 0.3. A step of 0.5 does
  // count and is rounded, 50.5 to 51; the source at 1.6 becomes 2, while the cutoff keeps its
  // fraction.
  const std::vector<Case> cases = {
      {"wave 2 to 3", ParamKey::osc_wave(0, 0), 2, 1, 1, 3},
      {"fm source by 0.3", ParamKey::fm_source(1, 0, 0), 1.3, 0.3, 1, 2},
      {"cutoff by 0.4", ParamKey::filter_freq(0, 0), 1000, 0.4, 1, 1000},
      {"cutoff by 0.6", ParamKey::filter_freq(0, 0), 1000, 0.6, 1, 1000.6},
      {"level ramp of 0.3", ParamKey::level(2), 50, 0.3, 10, 50},
      {"level by 0.5", ParamKey::level(2), 50, 0.5, 1, 51},
      {"macro by 0.49", ParamKey::global_macro(4), 10, 0.49, 1, 10},
  };
  for (const auto& c : cases) {
    fresh();
    param(c.key).set_plain(c.from);
    // This block takes in the starting value, so that the steps below are measured from it and not
    // from the default.
    run(*logic_, *params_, {});
    for (int b = 1; b <= c.blocks; ++b) {
      param(c.key).set_plain(c.from + c.step * b);
      run(*logic_, *params_, {});
    }
    EXPECT_NEAR(read_plain(kit(), c.key), c.kit_value, 1e-3) << c.name;
    // The write-back leaves a macro's seen value at the kit's.
    const std::size_t i = std::size_t(&params_->param(c.key) - params_->entries.data());
    const bool macro = c.key.kind() == ParamKind::GlobalMacro;
    // For a macro that moved from 10 to 10.49 the seen value is 10 again, as in the kit. The other
    // kinds remember what the host had, even when the kit did not take it.
    EXPECT_EQ(logic_->dsp().seen_values[i], macro ? c.kit_value : param(c.key).plain()) << c.name;
  }
}

TEST_F(DobrixProcess, RestoredStateWritesEveryParameter) {
  const ParamKey cutoff = ParamKey::filter_freq(1, 2);
  const ParamKey level = ParamKey::level(3);
  param(cutoff).set_plain(1000);
  param(level).set_plain(80);
  run(*logic_, *params_, {});
  ASSERT_EQ(read_plain(kit(), level), 80);

  // The state's kit disagrees with the host on the level; the host's cutoff moves by less than
  // the tolerance just before the block.
  Patch stored = kit();
  stored.sounds[3].level = 20;
  stored.clock_bpm = 77;
  // load_state returns an error or nothing, so nullopt means that the state was taken.
  ASSERT_EQ(logic_->load_state(bytes_of(Patch::to_json(stored))), std::nullopt);
  ASSERT_TRUE(params_->patch.was_restored());
  // Read after the load, so the comparison below covers the block alone: taking the restored flag
  // counts no further kit change.
  const uint64_t changes = logic_->dsp().kit_changes;
  param(cutoff).set_plain(1000.25);
  // Spoils one entry, so the check over the whole list fails unless the block rewrites all the
  // seen values.
  logic_->dsp().seen_values.back() = -1;

  run(*logic_, *params_, {});
  EXPECT_FALSE(params_->patch.was_restored());
  // The host's 80 beats the 20 in the state. The cutoff moved by only 0.25, which an ordinary
  // block would skip, and is written all the same.
  EXPECT_EQ(read_plain(kit(), level), 80);
  EXPECT_EQ(read_plain(kit(), cutoff), 1000.25);
  EXPECT_EQ(kit().clock_bpm, 77);
  EXPECT_EQ(logic_->dsp().kit_changes, changes);
  for (std::size_t i = 0; i < params_->entries.size(); ++i) {
    ASSERT_EQ(logic_->dsp().seen_values[i], params_->entries[i].param.plain()) << i;
  }

  // The flag was taken: the following block is an ordinary one.
  param(cutoff).set_plain(1000.5);
  run(*logic_, *params_, {});
  // Again a step of 0.25, from 1000.25 to 1000.5, but this time it stays below the tolerance and
  // the kit keeps the older value.
  EXPECT_EQ(read_plain(kit(), cutoff), 1000.25);
}

TEST_F(DobrixProcess, NewSharedKitIsAdoptedUnderTheHostValues) {
  const ParamKey level = ParamKey::level(0);
  param(level).set_plain(64);
  Patch edited = params_->patch.read();
  edited.clock_bpm = 90;
  edited.sounds[0].level = 10;
  params_->patch.replace(edited);
  const uint64_t names = params_->note_names.generation();

  run(*logic_, *params_, {});
  // A reference, so the checks after the second block read the logic as it is by then.
  const auto& dsp = logic_->dsp();
  EXPECT_EQ(dsp.kit_generation, params_->patch.generation());
  EXPECT_EQ(dsp.counted_generation, dsp.kit_generation);
  EXPECT_EQ(dsp.kit_changes, 2u);
  EXPECT_EQ(dsp.kit.clock_bpm, 90);
  // The tempo comes from the edited kit, while the level keeps the host's 64 and not the kit's 10.
  EXPECT_EQ(dsp.kit.sounds[0].level, 64);
  EXPECT_NE(params_->note_names.generation(), names);

  // A seen list of the wrong length is rebuilt and writes nothing.
  logic_->dsp().seen_values.resize(3);
  param(level).set_plain(100);
  run(*logic_, *params_, {});
  EXPECT_EQ(dsp.kit.sounds[0].level, 64);
  EXPECT_EQ(dsp.seen_values.size(), params_->entries.size());
}

TEST_F(DobrixProcess, EventsReachTheEngine) {
  struct Case {
    std::string name;
    uint8_t midi_channel;
    varne::EventBody body;
    std::vector<std::string> log;  // without the renders
    uint8_t bank;
    std::optional<uint8_t> learned;
  };
  // Values of 7 bits are divided by 127, so velocity 100 gives 0.787. Bend is (value - 8192) /
  // 8192, so 16383 gives 0.9999 and never quite 1. Values of 32 bits are scaled to 0 to 1:
  // 0x80000000 gives 0.500. The 2.0 bank select keeps only the top seven bits: 7 is read although
  // all the lower bits are set. The kit's channel filter counts from 1, with 0 for all, so 10 lets
  // through channel 9.
  const std::vector<Case> cases = {
      {"note on", 0, varne::NoteOn{0, 2, 48, 100}, {"on 2 48 0.787"}, 0, {}},
      {"velocity 0", 0, varne::NoteOn{0, 2, 48, 0}, {"off 2 48"}, 0, {}},
      {"note off", 0, varne::NoteOff{0, 1, 36, 64}, {"off 1 36"}, 0, {}},
      {"poly pressure", 0, varne::PolyPressure{0, 0, 40, 127}, {"poly 40 1.000"}, 0, {}},
      {"channel pressure", 0, varne::ChannelPressure{0, 5, 0}, {"chan 5 0.000"}, 0, {}},
      {"bend up", 0, varne::PitchBend{16383, 0, 0}, {"bend 0.9999"}, 0, {}},
      {"bend down", 0, varne::PitchBend{0, 0, 0}, {"bend -1.0000"}, 0, {}},
      {"bend centre", 0, varne::PitchBend{8192, 0, 0}, {"bend 0.0000"}, 0, {}},
      {"controller", 0, varne::ControlChange{0, 3, 20, 127}, {"cc 3 20 1.000"}, 0, 20},
      {"bank select", 0, varne::ControlChange{0, 3, 0, 5}, {}, 5, {}},
      {"2.0 poly pressure",
       0,
       varne::PolyPressure2{0, 0, 40, 0x80000000u},
       {"poly 40 0.500"},
       0,
       {}},
      {"2.0 channel pressure",
       0,
       varne::ChannelPressure2{0, 1, 0x40000000u},
       {"chan 1 0.250"},
       0,
       {}},
      {"2.0 bank select", 0, varne::ControlChange2{0, 0, 0, 7u << 25 | 0x1ffffffu}, {}, 7, {}},
      {"2.0 other controller", 0, varne::ControlChange2{0, 0, 7, 0xffffffffu}, {}, 0, {}},
      {"2.0 note on", 0, varne::NoteOn2{0, 0, 48, 0xffff, 0, 0}, {}, 0, {}},
      {"note 200", 0, varne::NoteOn{0, 0, 200, 100}, {}, 0, {}},
      {"channel 16", 0, varne::NoteOn{0, 16, 48, 100}, {}, 0, {}},
      {"controller 130", 0, varne::ControlChange{0, 0, 130, 100}, {}, 0, {}},
      {"poly note 128", 0, varne::PolyPressure{0, 0, 128, 100}, {}, 0, {}},
      {"filter passes channel 9", 10, varne::NoteOn{0, 9, 48, 127}, {"on 9 48 1.000"}, 0, {}},
      {"filter stops channel 0", 10, varne::NoteOn{0, 0, 48, 127}, {}, 0, {}},
      {"filter stops a bank select", 10, varne::ControlChange{0, 0, 0, 5}, {}, 0, {}},
      {"filter stops 2.0 pressure", 10, varne::ChannelPressure2{0, 0, 1}, {}, 0, {}},
  };
  for (const auto& c : cases) {
    fresh();
    Patch k = kit();
    k.midi_channel = c.midi_channel;
    use_kit(k);
    // Empties the queue of learned controllers, so pop_cc below can only return one from the event
    // under test.
    params_->viz.discard_ccs();
    const Ran ran = run(*logic_, *params_, {.frames = 64, .events = {at(8, c.body)}});
    std::vector<std::string> log = engine().log;
    ASSERT_GE(log.size(), 1u) << c.name;
    // The event sits at frame 8 of 64. Renders of 8 and 56 frames must surround it even when it is
    // ignored, and they are removed before the comparison.
    EXPECT_EQ(log.front(), "render 8") << c.name;
    log.erase(log.begin());
    EXPECT_EQ(log.back(), "render 56") << c.name;
    log.pop_back();
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(logic_->dsp().midi_bank, c.bank) << c.name;
    EXPECT_EQ(params_->viz.pop_cc(), c.learned) << c.name;
    EXPECT_TRUE(ran.events.empty()) << c.name;
  }
}

// The sounds of two kits agree, pad colours and trigger notes aside.
bool same_sounds(Patch a, const Patch& b) {
  // `a` is a copy, so taking over the other kit's colours and notes changes nothing for the
  // caller.
  for (std::size_t s = 0; s < a.sounds.size(); ++s) {
    a.sounds[s].color = b.sounds[s].color;
    a.sounds[s].note = b.sounds[s].note;
  }
  return a.sounds == b.sounds;
}

TEST_F(DobrixProcess, ProgramChangeLoadsFromTheSelectedBank) {
  // The default catalog: the basics kits in bank 0, the demo kits in bank 1.
  struct Case {
    std::string name;
    std::vector<varne::EventBody> bodies;
    std::optional<Patch> loaded;
  };
  // A bank select lasts until the next one, and a 2.0 program change uses its own bank only when
  // it says that it has one. A program past the end of a bank, or in an empty bank, changes
  // nothing.
  const std::vector<Case> cases = {
      {"bank 1, program 2",
       {varne::ControlChange{0, 0, 0, 1}, varne::ProgramChange{0, 0, 2}},
       kits::demo_patch(2)},
      {"bank 0, program 3", {varne::ProgramChange{0, 0, 3}}, kits::basics_patch(3)},
      {"program past the bank",
       {varne::ControlChange{0, 0, 0, 1}, varne::ProgramChange{0, 0, 6}},
       std::nullopt},
      {"empty bank",
       {varne::ControlChange{0, 0, 0, 9}, varne::ProgramChange{0, 0, 0}},
       std::nullopt},
      {"2.0 with a bank", {varne::ProgramChange2{0, 0, 4, true, 1, 0}}, kits::demo_patch(4)},
      {"2.0 without a bank",
       {varne::ControlChange{0, 0, 0, 1}, varne::ProgramChange2{0, 0, 1, false, 0, 0}},
       kits::demo_patch(1)},
  };
  for (const auto& c : cases) {
    fresh();
    const Patch before = kit();
    const uint64_t gen = params_->patch.generation();
    Block b{.frames = 300};
    for (const auto& body : c.bodies) b.events.push_back(at(200, body));
    const Ran ran = run(*logic_, *params_, b);
    if (!c.loaded) {
      EXPECT_EQ(kit(), before) << c.name;
      EXPECT_EQ(params_->patch.generation(), gen) << c.name;
      EXPECT_TRUE(ran.events.empty()) << c.name;
      continue;
    }
    EXPECT_TRUE(same_sounds(kit(), *c.loaded)) << c.name;
    // The loaded kit is also put in the shared place for the editor. The audio side already holds
    // that generation, so it need not adopt its own kit again.
    EXPECT_EQ(params_->patch.read(), kit()) << c.name;
    EXPECT_EQ(logic_->dsp().kit_generation, gen + 1) << c.name;
    EXPECT_EQ(logic_->dsp().kit_changes, 2u) << c.name;
    // The host hears about all the parameters, at the frame of the program change and not at the
    // start of the block.
    ASSERT_EQ(ran.events.size(), 1042u) << c.name;
    for (const auto& e : ran.events.events) ASSERT_EQ(e.sample_offset, 200u) << c.name;
  }

  // The bank survives the kit change.
  fresh();
  // The bank and the program come in separate blocks here, so the bank has to last from one to the
  // next.
  run(*logic_, *params_, {.events = {at(0, varne::ControlChange{0, 0, 0, 1})}});
  run(*logic_, *params_, {.events = {at(0, varne::ProgramChange{0, 0, 5})}});
  EXPECT_EQ(logic_->dsp().midi_bank, 1);
  EXPECT_TRUE(same_sounds(kit(), kits::demo_patch(5)));
}

TEST_F(DobrixProcess, ControllerSetsMacrosAndRecallsSnapshots) {
  // Controller 21 has four uses at once: macro 3, a recall, and setting the macros of the kit and
  // of sound 1 to zero. Controller 22 recalls snapshots in the kit and in sound 2, each with its
  // own glide time.
  Patch k = kit();
  k.macros[3].cc = 21;
  k.sounds[4].macros[6].cc = 23;
  k.macro_snap_cc[0] = 21;
  k.macro_snaps[0] = std::array<int32_t, kKitMacros>{1, 2, 3};
  k.macro_zero_cc = 21;
  k.sounds[1].macro_zero_cc = 21;
  k.macro_snap_cc[2] = 22;
  k.macro_snaps[2] = std::array<int32_t, kKitMacros>{5, 6, 7};
  k.macro_glide = MacroGlide::over(Division::N1_4t);
  k.sounds[2].macro_snap_cc[1] = 22;
  k.sounds[2].macro_snaps[1] = std::array<int32_t, kSoundMacros>{9, 8};
  k.sounds[2].macro_glide = MacroGlide::over(Division::N1_8t);
  k.sounds[3].macro_snap_cc[0] = 22;  // no values: no recall
  const uint32_t kit_macro_3 = ParamKey::global_macro(3).id();
  const uint32_t sound_macro = ParamKey::sound_macro(4, 6).id();
  ASSERT_EQ(kit_macro_3, 0x94c00u);

  struct Case {
    std::string name;
    uint8_t controller;
    uint8_t value;
    std::vector<varne::Event> out;
    std::optional<KitGlideOrder> global;
    std::vector<std::optional<SoundGlideOrder>> sounds;
  };
  const std::optional<SoundGlideOrder> none;
  // Only a value above 0 triggers a recall or a zero-all, while a macro follows the controller
  // down to 0 as well. Glide times are in beats: a quarter triplet lasts 2/3 and an eighth triplet
  // 1/3. The long decimals are the nearest float to each, widened to double.
  const std::vector<Case> cases = {
      {"macro to 90",
       21,
       90,
       {at(7, varne::ParamChange{kit_macro_3, 90})},
       // The zero-all comes last and replaces the recall.
       KitGlideOrder{{}, 0.6666666865348816},
       {none, SoundGlideOrder{}, none, none, none, none}},
      {"macro to 0",
       21,
       0,
       {at(7, varne::ParamChange{kit_macro_3, 0})},
       std::nullopt,
       {none, none, none, none, none, none}},
      {"sound macro",
       23,
       100,
       {at(7, varne::ParamChange{sound_macro, 100})},
       std::nullopt,
       {none, none, none, none, none, none}},
      {"recall",
       22,
       1,
       {},
       KitGlideOrder{{5, 6, 7}, 0.6666666865348816},
       {none, none, SoundGlideOrder{{9, 8}, 0.3333333432674408}, none, none, none}},
      {"recall with 0", 22, 0, {}, std::nullopt, {none, none, none, none, none, none}},
  };
  for (const auto& c : cases) {
    fresh();
    // Starts the macros away from the values sent, so that a controller value of 0 is also seen to
    // move them.
    k.macros[3].value = 50;
    k.sounds[4].macros[6].value = 50;
    use_kit(k);
    const Ran ran = run(*logic_, *params_,
                        {.events = {at(7, varne::ControlChange{0, 0, c.controller, c.value})}});
    EXPECT_EQ(ran.events.events, c.out) << c.name;
    EXPECT_EQ(kit().macros[3].value, c.controller == 21 ? c.value : 50) << c.name;
    EXPECT_EQ(param(ParamKey::global_macro(3)).plain(), c.controller == 21 ? c.value : 50)
        << c.name;
    EXPECT_EQ(kit().sounds[4].macros[6].value, c.controller == 23 ? c.value : 50) << c.name;
    EXPECT_EQ(param(ParamKey::sound_macro(4, 6)).plain(), c.controller == 23 ? c.value : 50)
        << c.name;
    // Taking an order also removes it from the mailbox. The orders are still there because the
    // recording engine only counts its own takes.
    EXPECT_EQ(params_->glides.take_global(), c.global) << c.name;
    for (std::size_t s = 0; s < kSounds; ++s) {
      EXPECT_EQ(params_->glides.take_sound(s), c.sounds[s]) << c.name << ", sound " << s;
    }
  }
}

TEST_F(DobrixProcess, GlidedMacroIsReportedAtOffsetZero) {
  const ParamKey key = ParamKey::global_macro(5);
  const std::size_t i = std::size_t(&params_->param(key) - params_->entries.data());
  engine().glide_macro = 5;
  engine().glide_value = 77;
  const Ran ran = run(*logic_, *params_, {.events = {at(100, varne::NoteOn{0, 0, 48, 1})}});
  const std::vector<varne::Event> expected = {at(0, varne::ParamChange{key.id(), 77})};
  // The glide advances once for the block, so its change stands at frame 0 although an event
  // splits the block at 100. The note itself causes no output.
  EXPECT_EQ(ran.events.events, expected);
  EXPECT_EQ(param(key).plain(), 77);
  EXPECT_EQ(logic_->dsp().seen_values[i], 77);
  // Nothing moved since: nothing to report.
  EXPECT_TRUE(run(*logic_, *params_, {}).events.empty());
}

TEST_F(DobrixProcess, BlockSetUp) {
  struct Case {
    std::string name;
    int32_t clock_bpm;
    double host_tempo;
    float kit_tempo;  // in the engine afterwards; both start at 100 and 130
    float engine_host_tempo;
  };
  // A kit tempo counts from 20 to 400 inclusive; 19 and 401 leave the engine at 100. A host tempo
  // of 1, NaN or one too large for a float leaves the 130 of the first block.
  const std::vector<Case> cases = {
      {"both taken", 200, 140, 200, 140},    {"kit tempo 20", 20, 140, 20, 140},
      {"kit tempo 400", 400, 140, 400, 140}, {"kit tempo 19", 19, 140, 100, 140},
      {"kit tempo 401", 401, 140, 100, 140}, {"host tempo 1", 200, 1.0, 200, 130},
      {"host NaN", 200, NAN, 200, 130},      {"host beyond float", 200, 1e300, 200, 130},
  };
  for (const auto& c : cases) {
    fresh();
    run(*logic_, *params_, {.transport = {.tempo = 130}});
    engine().kit_tempo = 100;
    // Written straight into the audio side's kit. The shared kit has no new generation, so the
    // next block does not replace it.
    kit().clock_bpm = c.clock_bpm;
    kit().clock_override = true;
    run(*logic_, *params_,
        {.transport = {.tempo = c.host_tempo, .position_beats = 12.5, .playing = true},
         .rate = 96000});
    EXPECT_EQ(engine().kit_tempo, c.kit_tempo) << c.name;
    EXPECT_EQ(engine().host_tempo, c.engine_host_tempo) << c.name;
    EXPECT_TRUE(engine().clock_override) << c.name;
    EXPECT_EQ(engine().host_beats, 12.5) << c.name;
    EXPECT_TRUE(engine().host_playing) << c.name;
    EXPECT_EQ(engine().rate, 96000.0f) << c.name;
    EXPECT_EQ(engine().rate_calls, 2) << c.name;
    EXPECT_EQ(engine().glide_takes, 2) << c.name;
  }

  // The process mode only silences the voices when it switches.
  fresh();
  // The second number is the running total. Only going into or out of offline counts, so buffered
  // to realtime leaves it at 2.
  const std::vector<std::pair<varne::ProcessMode, int>> modes = {{varne::ProcessMode::Realtime, 0},
                                                                 {varne::ProcessMode::Offline, 1},
                                                                 {varne::ProcessMode::Offline, 1},
                                                                 {varne::ProcessMode::Buffered, 2},
                                                                 {varne::ProcessMode::Realtime, 2}};
  for (const auto& [mode, silenced] : modes) {
    run(*logic_, *params_, {.mode = mode});
    EXPECT_EQ(engine().silenced, silenced) << int(mode);
    EXPECT_EQ(logic_->dsp().offline, mode == varne::ProcessMode::Offline) << int(mode);
  }
}

TEST_F(DobrixProcess, EditorKeysAndLoad) {
  Viz& viz = params_->viz;
  // No editor: held on-screen notes are released every block.
  run(*logic_, *params_, {});
  EXPECT_EQ(engine().keyboard_releases, 1);
  EXPECT_EQ(engine().shown, std::nullopt);

  viz.set_shown(true, 2);
  ASSERT_TRUE(viz.push_key(60, true, 127, 3));
  ASSERT_TRUE(viz.push_key(60, false, 0, 3));
  engine().log.clear();
  run(*logic_, *params_, {.frames = 16});
  // The last argument, 3, reaches the engine as 128 + 3 = 131, above the 16 MIDI channels, so
  // screen keys cannot be mistaken for played ones. Both keys come before the block's only render.
  const std::vector<std::string> log = {"on 131 60 1.000", "off 131 60", "render 16"};
  EXPECT_EQ(engine().log, log);
  // Still 1: with the editor open the block does not release the held keys.
  EXPECT_EQ(engine().keyboard_releases, 1);
  EXPECT_EQ(engine().shown, 2);

  // The load is stored only for a block with a duration.
  EXPECT_GT(viz.cpu(), 0.0f);
  // Cleared by hand, so that a load stored by the empty block would show.
  viz.cells.cpu.store(0.0f);
  run(*logic_, *params_, {.frames = 0});
  EXPECT_EQ(viz.cpu(), 0.0f);
}

// Output buffers and event lists of one 256-frame stereo block through the real engine.
struct RealBlockIo {
  RealBlockIo() = default;
  RealBlockIo(const RealBlockIo&) = delete;  // the buffer points into the channels
  RealBlockIo& operator=(const RealBlockIo&) = delete;

  std::vector<float> left = std::vector<float>(256);
  std::vector<float> right = std::vector<float>(256);
  // Has to stand after left and right, which it points into, because members are built in the
  // order of their declaration.
  std::vector<std::span<float>> outs{left, right};
  varne::AudioBuffer buffer{.inputs = {}, .outputs = outs, .num_samples = 256};
  varne::EventList in = varne::EventList::with_capacity(64);
  // Room for 2048 events holds the 1042 changes that a program change sends, so the list need not
  // grow while allocations are counted.
  varne::EventList out = varne::EventList::with_capacity(2048);
};

// The real engine: a steady block with notes, controllers, pitch bend and host parameter moves
// allocates nothing.
TEST_F(DobrixProcess, SteadyBlocksAllocateNothing) {
  auto params = DobrixParams::create();
  Patch k = params->patch.read();
  // Gives controller 30 a macro to move, so the counted blocks also cover the path that changes a
  // parameter and reports it.
  k.macros[0].cc = 30;
  params->patch.replace(k);
  auto logic = Dobrix::init(params, {});

  RealBlockIo io;
  auto block = [&](int b) {
    io.in.clear();
    io.out.clear();
    // Runs through notes 36 to 59, so the blocks do not keep striking a single note.
    const uint8_t note = uint8_t(36 + b % 24);
    io.in.push(at(0, varne::NoteOn{0, 0, note, 100}));
    io.in.push(at(32, varne::ControlChange{0, 0, 30, uint8_t(b % 128)}));
    io.in.push(at(64, varne::ControlChange{0, 0, 74, uint8_t(b % 128)}));
    io.in.push(at(96, varne::PitchBend{uint16_t(b * 100 % 16384), 0, 0}));
    io.in.push(at(128, varne::ChannelPressure{0, 0, 50}));
    io.in.push(at(200, varne::NoteOff{0, 0, note, 0}));
    params->param(ParamKey::level(b % 6)).param.set_plain(double(b % 100));
    params->param(ParamKey::filter_freq(0, 0)).param.set_plain(500.0 + b);
    varne::ProcessContext context{.transport = {.tempo = 120, .playing = true},
                                  .output_events = io.out,
                                  .sample_rate = 48000,
                                  .num_samples = 256};
    logic->process(*params, io.buffer, io.in, context);
  };
  // Four blocks come first, so that anything set up on first use is in place before the counting
  // starts.
  for (int b = 0; b < 4; ++b) block(b);
  // Counts from here on, and that includes the test's own pushes into the event lists. This is why
  // the lists get their capacity in advance.
  testing::AllocCounter counter;
  for (int b = 4; b < 104; ++b) block(b);
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_EQ(counter.frees(), 0u);
  // Shows that the engine really rendered, as a block that did nothing would pass the allocation
  // checks too.
  EXPECT_GT(logic->dsp().engine.stats().sub_blocks, 0u);
}

// A sample whose deleter writes down the thread that freed it.
struct WatchedSample {
  std::atomic<bool> freed{false};
  std::thread::id freed_on;

  std::shared_ptr<const Sample> make(const char* name) {
    return std::shared_ptr<const Sample>(
        new Sample(name, std::string("/s/") + name, 48000.0f, std::vector<float>(4800, 0.25f)),
        [this](const Sample* p) {
          freed_on = std::this_thread::get_id();
          delete p;
          // Set last: a thread that reads true here may then read freed_on, which was written
          // before it.
          freed.store(true);
        });
  }
};

// Between blocks the editor rebuilds the catalog, removes a sample from the kit, and a program
// change arrives: the blocks that take these in neither allocate nor free, and what they dropped
// (the old catalog, the removed sample, the samples of the kits the program change replaced) is
// freed later on another thread.
TEST_F(DobrixProcess, KitChangesBetweenBlocksFreeNothingOnTheAudioThread) {
  logic_.reset();  // it would keep the old catalog
  // Both are declared before the parameters and the logic, and so destroyed after them, when no
  // kit can still call their deleters.
  WatchedSample kept_until_program;
  WatchedSample removed;
  auto params = DobrixParams::create();
  {
    // The copy lives only in this scope. Held any longer, it would keep the samples alive and hide
    // when they are freed.
    Patch k = params->patch.read();
    k.sounds[0].osc[0].sample = kept_until_program.make("kept.wav");
    k.sounds[1].osc[1].sample = removed.make("removed.wav");
    params->patch.replace(k);
  }
  auto logic = Dobrix::init(params, {});

  RealBlockIo io;
  std::size_t allocations = 0;
  std::size_t frees = 0;
  auto block = [&](std::optional<varne::EventBody> body) {
    io.in.clear();
    io.out.clear();
    io.in.push(at(0, varne::NoteOn{0, 0, 36, 100}));
    if (body) io.in.push(at(100, *body));
    varne::ProcessContext context{.transport = {.tempo = 120},
                                  .output_events = io.out,
                                  .sample_rate = 48000,
                                  .num_samples = 256};
    // Lives only around process, so the kit copies that the test makes between blocks do not
    // count.
    testing::AllocCounter counter;
    logic->process(*params, io.buffer, io.in, context);
    allocations += counter.count();
    frees += counter.frees();
  };
  for (int b = 0; b < 4; ++b) block(std::nullopt);
  allocations = frees = 0;

  // A weak pointer, so the test can watch the old catalog go without keeping it alive.
  std::weak_ptr<const Catalog> old_catalog = logic->dsp().catalog;
  (void)kits::cache(true);
  block(std::nullopt);
  EXPECT_NE(logic->dsp().catalog, old_catalog.lock());

  {
    Patch k = params->patch.read();
    k.sounds[1].osc[1].sample.reset();
    params->patch.replace(k);
  }
  block(std::nullopt);
  // Only the removed sample is gone. The other has to last until the program change, so that each
  // way of dropping a sample is seen separately.
  EXPECT_EQ(logic->dsp().kit.sounds[1].osc[1].sample, nullptr);
  EXPECT_NE(logic->dsp().kit.sounds[0].osc[0].sample, nullptr);

  // No bank was selected, so this loads program 2 of bank 0, and the kit with the kept sample is
  // dropped.
  block(varne::ProgramChange{0, 0, 2});
  EXPECT_TRUE(same_sounds(logic->dsp().kit, kits::basics_patch(2)));
  block(std::nullopt);

  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(frees, 0u);

  // The freeing happens at a time of its own on another thread, so the test polls for up to ten
  // seconds and goes on as soon as all three are gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((!removed.freed.load() || !kept_until_program.freed.load() || !old_catalog.expired()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stops the test here if the wait ran out, because freed_on may only be read after freed is
  // true.
  ASSERT_TRUE(removed.freed.load());
  ASSERT_TRUE(kept_until_program.freed.load());
  EXPECT_TRUE(old_catalog.expired());
  EXPECT_NE(removed.freed_on, std::this_thread::get_id());
  EXPECT_NE(kept_until_program.freed_on, std::this_thread::get_id());
}

// With the hand-over full, a program change waits instead of freeing on the audio thread, and
// the first block after a drain applies it at the block's start.
TEST_F(DobrixProcess, ProgramChangeWaitsForRoomInTheHandover) {
  varne::Handover& retired = *logic_->dsp().retired;
  std::vector<std::shared_ptr<int>> filler;
  while (retired.room() > 0) {
    auto owner = std::make_shared<int>(1);
    // The test keeps a second owner of each filler, so the hand-over is never the last to let go
    // of one.
    filler.push_back(owner);
    ASSERT_TRUE(retired.give(std::move(owner)));
  }
  const Patch before = kit();
  // The request is remembered in pending_program: the kit stays as it was and the host is told
  // nothing yet.
  const Ran waiting = run(*logic_, *params_, {.events = {at(10, varne::ProgramChange{0, 0, 3})}});
  EXPECT_EQ(kit(), before);
  EXPECT_TRUE(waiting.events.empty());
  ASSERT_TRUE(logic_->dsp().pending_program);

  retired.drain_now();
  const Ran applied = run(*logic_, *params_, {});
  EXPECT_TRUE(same_sounds(kit(), kits::basics_patch(3)));
  EXPECT_FALSE(logic_->dsp().pending_program);
  ASSERT_EQ(applied.events.size(), 1042u);
  // The program change was sent for frame 10 of the earlier block, but it is reported at frame 0
  // of the block that carries it out.
  EXPECT_EQ(applied.events.events.front().sample_offset, 0u);
}

// A state snapshot taken before a block adopted a newer shared kit writes that kit, unless the
// hand-over could not take its copy's samples afterwards: then the audio copy stands in.
TEST_F(DobrixProcess, SnapshotOfANewerSharedKitNeedsRoomInTheHandover) {
  // The new tempo is only in the shared kit. No block runs in this test, so the audio copy keeps
  // the old one and the two texts differ.
  Patch newer = kit();
  newer.clock_bpm = 97;
  params_->patch.replace(newer);
  const auto snapshot = [&] {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(logic_->snapshot_into(out));
    return std::string(out.begin(), out.end());
  };
  EXPECT_EQ(snapshot(), Patch::to_json(params_->patch.read()));

  varne::Handover& retired = *logic_->dsp().retired;
  while (retired.room() > 0) ASSERT_TRUE(retired.give(std::make_shared<int>(1)));
  // With no room left, the snapshot falls back on the audio side's kit and still succeeds, so the
  // host gets a valid, slightly older state.
  EXPECT_EQ(snapshot(), Patch::to_json(kit()));
  retired.drain_now();
}

}  // namespace
}  // namespace dobrix
