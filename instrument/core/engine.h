#pragma once

// The synthesis engine: 66 voice slots (six sounds of eleven), the note, pressure and controller
// handling that triggers and releases them, voice allocation with stealing, the strike trains of
// the ricochet notes and the MPE state. Audio thread only: after construction nothing here
// allocates, locks or blocks, except the comb delay lines on a change of sample rate.
//
// Every operation takes the instrument's private copy of the kit and only reads it, except the
// macro glides, which write the macro values into it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "instrument/core/glide.h"
#include "instrument/core/lfo.h"
#include "instrument/core/mod_matrix.h"
#include "instrument/core/mpe.h"
#include "instrument/core/patch.h"
#include "instrument/core/plan_grounds.h"
#include "instrument/core/sound_key.h"
#include "instrument/core/strike_train.h"
#include "instrument/core/voice.h"

namespace dobrix {

struct Viz;

// Work counters of the renderer, for tests and benchmarks.
struct EngineStats {
  uint64_t sub_blocks = 0;
  uint64_t voice_samples =
      0;              // sub-block length times the voices active at the start of their turn
  uint64_t hits = 0;  // strike hits fired
};

// The steal fade: about 1 ms, rounded, 1 to 4000 samples.
uint32_t steal_fade_length(float sample_rate);

class Engine {
 public:
  static constexpr int kSlotsPerSound = 11;
  static constexpr int kSlotCount = kSounds * kSlotsPerSound;
  // The normal pool in scan order. Nine slots for at most eight open voices: the ninth lets a
  // voice fade out while its successor starts.
  static constexpr std::array<uint8_t, 9> kPool{0, 1, 2, 3, 4, 5, 6, 7, 9};
  // Every hit of a strike train plays in one of these, alternating, so a hit rings on under the
  // next one.
  static constexpr uint8_t kStrikeA = 8;
  static constexpr uint8_t kStrikeB = 10;
  // Notes from the on-screen keyboard carry this bit in their channel byte; the other bits
  // besides the MIDI channel are cleared.
  static constexpr uint8_t kKeyboardBit = 0x80;
  static constexpr uint8_t kChannelByteMask = 0x8F;
  // Longest stretch rendered with one set of controller values.
  static constexpr std::size_t kSubBlock = 64;

  // Pressure that reaches strike trains other than through MPE.
  enum class PressureKind : uint8_t { Channel, Key };

  // A rate below 1 (or not a number) is taken as 1. The engine is large: keep it on the heap.
  explicit Engine(float sample_rate);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Takes a rate of at least 1; re-sizes the combs only when it differs from the current one.
  void set_sample_rate(float rate);
  // The sound the editor shows; an index of 6 or more is none. A change restarts the LFO
  // display.
  void set_shown(std::optional<uint8_t> sound);
  // Tempo inputs, written by the instrument before each block.
  void set_kit_tempo(float bpm) { kit_tempo = bpm; }
  void set_clock_override(bool on) { clock_override = on; }
  void set_host_tempo(float bpm) { host_tempo = bpm; }
  // The host's transport, kept for the instrument; the clock runs on the tempo alone.
  void set_host_playing(bool playing) { host_playing = playing; }
  void set_host_beats(double beats) { host_beats = beats; }
  // The tempo in force: the kit's with the clock override, else the host's above 1, else 120;
  // at least 1 (not a number gives 1).
  float tempo_in_force() const;

  // Renders min(left, right) frames into both buffers, overwriting them; the form with a frame
  // count renders at most `frames`. Strike hits fall on the first frame of a sub-block.
  void render(const Patch& kit, std::span<float> left, std::span<float> right);
  void render(const Patch& kit, std::span<float> left, std::span<float> right, std::size_t frames);
  const EngineStats& stats() const { return stats_; }

  // Copies the display read-out into `viz`; the instrument calls it once per block after the last
  // render. The kit is not needed.
  void publish(Viz& viz) const;
  void publish(Viz& viz, const Patch& kit) const;

  // Macro glides on the engine clock: takes pending orders (never waiting for a busy mailbox),
  // then moves running glides and writes the macro values into the kit.
  void take_macro_glides(GlideMail& mail, Patch& kit);
  void advance_macro_glides(Patch& kit);

  // Notes. A note plays on every sound whose trigger note N matches (normal), N + 12 (a strike
  // train) or N + 24 (reversed). Velocity 0..1; notes of 128 or more are ignored.
  void note_on_channel(const Patch& kit, uint8_t channel, uint8_t note, float velocity);
  // Releases one voice per sound started with the same note and channel byte, and ends a strike
  // train of that note and channel byte.
  void note_off_channel(const Patch& kit, uint8_t channel, uint8_t note);
  // Releases up to 16 distinct notes still held from the on-screen keyboard, each with its own
  // channel byte; the instrument calls it every block while the editor is not fresh, so more are
  // released by later calls.
  void release_keyboard(const Patch& kit);
  // Releases everything playing on MIDI channel `ch` (0..15), and for an MPE zone master on the
  // zone's member channels too. Voices go through their release; nothing is cut.
  void silence_channel(const Patch& kit, uint8_t ch);
  // Reset: every strike train stopped and every voice inactive at once, nothing else touched.
  void silence_all();

  // Channel messages, values already scaled to 0..1 (pitch bend -1..1). Controllers of 128 or
  // more and channels of 16 or more are ignored.
  void cc_channel(const Patch& kit, uint8_t ch, uint8_t n, float value);
  void pitch_bend(float value);
  void channel_pressure(const Patch& kit, uint8_t channel, float value);
  void poly_aftertouch(const Patch& kit, uint8_t note, float value);

  // Strike trains.
  // Takes MPE pressure already present when a train starts or is struck again.
  void adopt_mpe(const Patch& kit, int s);
  // Channel pressure (the note is ignored) or key pressure to the trains that follow it.
  void feed_pressure(const Patch& kit, PressureKind kind, uint8_t note, float value);
  // MPE pressure of channel `ch` to the trains that follow it.
  void feed_mpe_channel(const Patch& kit, uint8_t ch, float value);
  // Ends the train of sound `s` when it plays `note` on `channel`, and forgets the pressure it
  // leaves behind unless another held train still needs it.
  void ricochet_off(const Patch& kit, int s, uint8_t channel, uint8_t note);
  // A live, held train plays on a master or member channel of `zone`.
  bool zone_held(MpeZone zone) const;
  // Render steps: takes the current value of a changed pressure source; fires every hit due at
  // the current clock, in time order.
  void follow_pressure_sources(const Patch& kit);
  void fire_due_hits(const Patch& kit);

  // Steps of the operations above.
  // A normal or reversed note in the sound's normal pool, or a mono re-strike of its train.
  void normal_on(const Patch& kit, int s, uint8_t channel, uint8_t note, bool reversed,
                 float velocity);
  // Voices of the normal pool that are active and not fading.
  int open_counted(int s) const;
  // Kills or fades the oldest open voices other than `keep` until at most `poly` stay open,
  // counting one more when `extra`.
  void bring_down(int s, int poly, int keep, bool extra);
  // One hit in a strike slot.
  void strike_roll(const Patch& kit, int s, uint8_t channel, uint8_t note, float strength);
  // Hands the running state of the non-resetting LFOs to the new voice in slot `k` of `s`.
  void seed_voice_lfos(const Patch& kit, int s, int k);

  Voice& slot(int s, int k) { return slots[std::size_t(s * kSlotsPerSound + k)]; }
  const Voice& slot(int s, int k) const { return slots[std::size_t(s * kSlotsPerSound + k)]; }

  // Renders through the plain per-sample path the optimised one is checked against.
  bool reference_path = false;

  std::array<Voice, kSlotCount> slots{};
  uint32_t trigger_counter = 1;  // incremented before use, wrapping: the first stamp is 2
  float sample_rate = 1.0f;
  Mpe mpe;
  std::array<float, kNotes> controllers{};  // 0..1, whatever the channel
  std::array<float, kNotes> poly_pressure{};
  std::array<uint32_t, kNotes> poly_stamp{};  // 0 = never
  uint32_t poly_counter = 0;                  // incremented before use, skipping 0
  uint8_t last_poly_note = 255;               // 255 = none
  // Named apart from the handlers channel_pressure and pitch_bend.
  float channel_pressure_value = 0.0f;  // last non-MPE channel pressure
  float pitch_bend_value = 0.0f;
  std::array<StrikeState, kSounds> strikes{};
  std::array<uint32_t, kSounds> trigger_ms{};  // Viz::now_ms of each sound's last trigger
  double clock = 0.0;                          // beats since construction
  float tempo = 120.0f;
  float kit_tempo = 120.0f;
  bool clock_override = false;
  float host_tempo = 0.0f;
  bool host_playing = false;
  double host_beats = 0.0;
  std::optional<uint8_t> shown;
  Glides glides;

  // Display values, kept by the renderer for the editor's read-out.
  std::array<std::array<float, kLfos>, kSounds> lfo_phase{}, lfo_output{}, lfo_origin{}, lfo_hold{},
      lfo_hz{};
  std::array<std::array<float, kEnvs>, kSounds> env_level{};
  std::array<Stereo, kSounds> sound_peak{};
  Stereo master_peak{};

  // LFO display of the shown sound: a copy of its newest voice's LFOs while one plays, then
  // free-running display LFOs that continue from them.
  struct DisplayOffsets {
    std::array<LfoOffsets, kLfos> lfo{};
    SlotAmounts amount{};
  };
  std::array<LfoState, kLfos> snapshot_lfos{};
  std::array<LfoOffsets, kLfos> snapshot_offsets{};
  bool snapshot_valid = false;
  uint8_t snapshot_slot = 0;
  std::array<LfoState, kLfos> display_lfos{};
  DisplayOffsets display_offsets{};
  std::array<float, kLfos> display_hz{};
  std::optional<uint8_t> display_owner;
  float display_acc = 0.0f;

 private:
  EngineStats stats_;

  // What the voices' run plans were made from as of the last render call: each sound, and the
  // inputs besides. A plan holds on into the next call only while what it read stays the same.
  std::array<SoundKey, kSounds> sound_keys_{};
  PlanGrounds plan_grounds_{};
  // The slots of each sound that can act and the grounds its plans read, taken again when the
  // sound changes.
  std::array<ActiveSlots, kSounds> active_slots_{};
  std::array<uint32_t, kSounds> grounds_read_{};
  bool grounds_known_ = false;
  // Ends the plans of the voices whose sound or read inputs changed since the last call.
  void hold_plans(const Patch& kit);
  // One sub-block of `len` frames at `pos` with the inputs and MPE pressures of the render call;
  // `b` is the clock advance per frame.
  void render_sub_block(const Patch& kit, const ModInputs& in,
                        const std::array<float, kChannels>& mpe_p,
                        std::span<const float, kKitMacros> macros, float* left, float* right,
                        std::size_t len, double b);
  // The same sub-block when no voice is active.
  void render_silent_sub_block(const Patch& kit, float* left, float* right, std::size_t len,
                               double b);
  // Either sub-block's end: the LFO display, the master gain and meters, the clock; `k` is the
  // meters' fall over the sub-block.
  void finish_sub_block(const Patch& kit, float* left, float* right, std::size_t len, float k,
                        double b);
  bool any_voice_active();
  // How far a meter falls over `len` frames.
  float meter_fall(std::size_t len);
  struct MeterFall {
    std::size_t len = 0;
    float rate = 0.0f;
    float k = 1.0f;
  };
  MeterFall fall_;
  // The voices of a sound ticked side by side keep their samples here between phases.
  Voice::LaneScratch lane_scratch_{};
  // The trigger counter when a scan last found no active voice; none while one sounds.
  std::optional<uint32_t> silent_at_;
  // Frames until the next strike hit is due, at most `limit`.
  std::size_t frames_to_next_hit(std::size_t limit, double b) const;
  // The LFO display of the shown sound after a sub-block of `len` frames.
  void lfo_display(const Patch& kit, std::size_t len);
  // One 10 ms step of the free-running display LFOs of sound `s`.
  void display_step(const Sound& sound);
  // Rate of an LFO with rate offset `offset`, without the humanise swing.
  float lfo_rate_hz(const Lfo& lfo, float offset) const;
  void show_lfos(int s, const std::array<LfoState, kLfos>& lfos,
                 const std::array<float, kLfos>& hz);

  uint32_t next_stamp();
  // A train starting after its first hit, and a live train struck again by a mono note.
  void start_train(const Patch& kit, int s, uint8_t channel, uint8_t note, float v);
  void restrike_train(const Patch& kit, int s, float v);
  // Steps shared by every pressure that reaches a train.
  void take_pressure(const Sound& sound, StrikeState& t, float p);
  // The new energy from the pressure taken, by hand.
  float pressed_energy(const Sound& sound, const StrikeState& t) const;
  void fire_hit(const Patch& kit, int s);
};

}  // namespace dobrix
