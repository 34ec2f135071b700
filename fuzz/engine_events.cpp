// Engine event bytes: a performance read as a stream of events (notes over the whole key range,
// strike trains and reversed notes, pressure, pitch bend, controllers, macro moves and glides,
// program changes among the built-in kits, parameter moves, sample rates, tempo, silences) with
// renders of 1 to 8192 frames between them, played on an engine of the optimised path and one of
// the reference path. After every render both give the same bits, every sample is finite, and
// nothing was allocated or freed while rendering.
// The frames rendered per input are capped so that runs stay short.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "fuzz/byte_reader.h"
#include "fuzz/check.h"
#include "instrument/core/engine.h"
#include "instrument/core/glide.h"
#include "instrument/core/viz.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "testing/alloc_counter.h"

namespace {

using namespace dobrix;

// The largest render call the instrument makes.
constexpr std::size_t kLargestBlock = 8192;
constexpr std::size_t kFrameBudget = 3072;
constexpr int kRateChanges = 3;

constexpr std::array<float, 12> kRates = {44100.0f, 48000.0f, 96000.0f, 22050.0f,
                                          8000.0f,  11025.0f, 32000.0f, 88200.0f,
                                          176400.0f, 192000.0f, 384000.0f, 768000.0f};

// The built-in kits as the catalog holds them: bank 0 the basics kits (sounds only), bank 1 the
// demo kits.
const std::array<std::vector<KitRef>, 2>& banks() {
  static const std::array<std::vector<KitRef>, 2> b = [] {
    std::array<std::vector<KitRef>, 2> out;
    for (int k = 0; k < kits::kBasicsKits; ++k) out[0].emplace_back(kits::basics_patch(k), true);
    for (int k = 0; k < kits::kDemoKits; ++k) out[1].emplace_back(kits::demo_patch(k), false);
    return out;
  }();
  return b;
}

enum class Op : uint8_t {
  NoteOn,
  NoteOff,
  PadOn,
  PadOff,
  PolyPressure,
  ChannelPressure,
  PitchBend,
  Controller,
  MpeZone,
  MacroMove,
  Glide,
  Program,
  Param,
  PadNote,
  Rate,
  Tempo,
  Shown,
  Silence,
  Render,
  kOps
};

// The engines of the two paths, each with its own kit (glides write into it) and mailbox.
struct Player {
  std::unique_ptr<Engine> engine;
  Patch kit;
  GlideMail mail;
  std::vector<float> left, right;
};

float unit7(ByteReader& in) { return float(in.u8() & 0x7F) / 127.0f; }

// A MIDI channel, with or without the on-screen keyboard's bit.
uint8_t channel_byte(ByteReader& in) { return uint8_t(in.u8() & Engine::kChannelByteMask); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varne::DenormalGuard ftz;
  static Viz viz;
  ByteReader in{std::span<const std::uint8_t>(data, size)};
  std::array<Player, 2> players;
  for (int p = 0; p < 2; ++p) {
    Player& pl = players[std::size_t(p)];
    pl.engine = std::make_unique<Engine>(48000.0f);
    pl.engine->reference_path = p == 1;
    pl.kit = Patch::initial();
    pl.left.assign(kLargestBlock, 0.0f);
    pl.right.assign(kLargestBlock, 0.0f);
  }
  // The same event on both players.
  const auto both = [&](auto&& f) {
    for (Player& pl : players) f(pl, *pl.engine, pl.kit);
  };

  std::size_t budget = kFrameBudget;
  int rate_changes = 0;
  uint8_t bank = 0;
  const auto render = [&](std::size_t frames) {
    frames = std::min({frames, budget, kLargestBlock});
    if (frames == 0) return;
    budget -= frames;
    both([&](Player& pl, Engine& e, Patch& kit) {
      // What the instrument does on the audio thread in each block, where nothing may allocate
      // or free.
      const testing::AllocCounter heap;
      e.take_macro_glides(pl.mail, kit);
      e.advance_macro_glides(kit);
      e.render(kit, std::span<float>(pl.left), std::span<float>(pl.right), frames);
      e.publish(viz, kit);
      FUZZ_CHECK(heap.count() == 0 && heap.frees() == 0);
    });
    const Player& a = players[0];
    const Player& b = players[1];
    FUZZ_CHECK(std::memcmp(a.left.data(), b.left.data(), frames * sizeof(float)) == 0);
    FUZZ_CHECK(std::memcmp(a.right.data(), b.right.data(), frames * sizeof(float)) == 0);
    for (std::size_t i = 0; i < frames; ++i) {
      FUZZ_CHECK(std::isfinite(a.left[i]));
      FUZZ_CHECK(std::isfinite(a.right[i]));
    }
  };

  while (in.more() && budget > 0) {
    const Op op = Op(in.u8() % uint8_t(Op::kOps));
    switch (op) {
      case Op::NoteOn: {
        const uint8_t ch = channel_byte(in);
        const uint8_t note = in.u8();
        const float v = unit7(in);
        both([&](Player&, Engine& e, Patch& kit) { e.note_on_channel(kit, ch, note, v); });
        break;
      }
      case Op::NoteOff: {
        const uint8_t ch = channel_byte(in);
        const uint8_t note = in.u8();
        both([&](Player&, Engine& e, Patch& kit) { e.note_off_channel(kit, ch, note); });
        break;
      }
      case Op::PadOn:
      case Op::PadOff: {
        // A pad's note, its strike train (an octave up) or its reversed note (two up).
        const bool on = op == Op::PadOn;
        const uint8_t pad = in.u8();
        const uint8_t ch = channel_byte(in);
        const float v = unit7(in);
        const int note = players[0].kit.sounds[pad % kSounds].note + 12 * ((pad / kSounds) % 3);
        if (note >= kNotes) break;
        both([&](Player&, Engine& e, Patch& kit) {
          if (on) {
            e.note_on_channel(kit, ch, uint8_t(note), v);
          } else {
            e.note_off_channel(kit, ch, uint8_t(note));
          }
        });
        break;
      }
      case Op::PolyPressure: {
        const uint8_t note = in.u8();
        const float v = unit7(in);
        both([&](Player&, Engine& e, Patch& kit) { e.poly_aftertouch(kit, note, v); });
        break;
      }
      case Op::ChannelPressure: {
        const uint8_t ch = uint8_t(in.u8() & 0x0F);
        const float v = unit7(in);
        both([&](Player&, Engine& e, Patch& kit) { e.channel_pressure(kit, ch, v); });
        break;
      }
      case Op::PitchBend: {
        const float v = (float(in.u16() & 0x3FFF) - 8192.0f) / 8192.0f;
        both([&](Player&, Engine& e, Patch&) { e.pitch_bend(v); });
        break;
      }
      case Op::Controller: {
        const uint8_t ch = uint8_t(in.u8() & 0x0F);
        const uint8_t n = uint8_t(in.u8() & 0x7F);
        const uint8_t v = uint8_t(in.u8() & 0x7F);
        // Controller 0 is the bank select, which the instrument keeps for itself.
        if (n == 0) {
          bank = v;
          break;
        }
        both([&](Player&, Engine& e, Patch& kit) { e.cc_channel(kit, ch, n, float(v) / 127.0f); });
        break;
      }
      case Op::MpeZone: {
        // The configuration message: registered parameter 6 on a zone's master channel.
        const uint8_t ch = in.flag() ? 15 : 0;
        const uint8_t members = uint8_t(in.u8() % 16);
        both([&](Player&, Engine& e, Patch& kit) {
          e.cc_channel(kit, ch, 101, 0.0f);
          e.cc_channel(kit, ch, 100, 6.0f / 127.0f);
          e.cc_channel(kit, ch, 6, float(members) / 127.0f);
        });
        break;
      }
      case Op::MacroMove: {
        // A controller mapped to a macro writes its value into the kit.
        const uint8_t which = in.u8();
        const int32_t v = in.u8() & 0x7F;
        both([&](Player&, Engine&, Patch& kit) {
          if (which < kKitMacros) {
            kit.macros[which].value = v;
          } else {
            const std::size_t m = which % (kSounds * kSoundMacros);
            kit.sounds[m / kSoundMacros].macros[m % kSoundMacros].value = v;
          }
        });
        break;
      }
      case Op::Glide: {
        const uint8_t which = in.u8();
        const double beats = double(in.u8() % 17) / 4.0;
        std::array<int32_t, kKitMacros> values;
        for (int32_t& v : values) v = int32_t(in.u8()) - 64;
        both([&](Player& pl, Engine&, Patch&) {
          if (which % (kSounds + 1) == kSounds) {
            KitGlideOrder order{values, beats};
            pl.mail.post_global(order);
          } else {
            SoundGlideOrder order{};
            std::copy_n(values.begin(), kSoundMacros, order.values.begin());
            order.beats = beats;
            pl.mail.post_sound(which % (kSounds + 1), order);
          }
        });
        break;
      }
      case Op::Program: {
        const uint8_t program = uint8_t(in.u8() & 0x7F);
        if (bank >= banks().size() || program >= banks()[bank].size()) break;
        both([&](Player&, Engine&, Patch& kit) { kits::install(kit, banks()[bank][program]); });
        break;
      }
      case Op::Param: {
        // A host parameter moved anywhere in its range.
        const ParamKey key = ParamKey::all()[in.u16() % kParamCount];
        const double normal = double(in.u16()) / 65535.0;
        const ParamSpec spec = key.spec();
        const double plain = spec.min + normal * (spec.max - spec.min);
        both([&](Player&, Engine&, Patch& kit) {
          write_plain(kit, key, plain);
          kit.clamp();
        });
        break;
      }
      case Op::PadNote: {
        const uint8_t pad = uint8_t(in.u8() % kSounds);
        const uint8_t note = uint8_t(in.u8() & 0x7F);
        both([&](Player&, Engine&, Patch& kit) {
          kit.sounds[pad].note = note;
          kit.clamp();
        });
        break;
      }
      case Op::Rate: {
        const uint8_t r = in.u8();
        // A new rate re-sizes every comb of both engines: a few per input keep runs short.
        if (rate_changes == kRateChanges) break;
        ++rate_changes;
        // A rate of the table, or any whole rate from 8 kHz to about 400 kHz.
        const float rate = r < 128 ? kRates[r % kRates.size()] : 8000.0f + float(in.u16()) * 6.0f;
        both([&](Player&, Engine& e, Patch&) { e.set_sample_rate(rate); });
        break;
      }
      case Op::Tempo: {
        const float kit_bpm = float(20 + in.u16() % 381);
        const float host_bpm = float(in.u16()) / 64.0f;
        const bool override_clock = in.flag();
        both([&](Player&, Engine& e, Patch& kit) {
          kit.clock_override = override_clock;
          e.set_kit_tempo(kit_bpm);
          e.set_host_tempo(host_bpm);
          e.set_clock_override(override_clock);
        });
        break;
      }
      case Op::Shown: {
        const uint8_t s = in.u8();
        both([&](Player&, Engine& e, Patch&) {
          e.set_shown(s < 7 ? std::optional<uint8_t>(s) : std::nullopt);
        });
        break;
      }
      case Op::Silence: {
        const uint8_t how = in.u8();
        both([&](Player&, Engine& e, Patch& kit) {
          if (how < 16) {
            e.silence_channel(kit, how);
          } else if (how < 32) {
            e.release_keyboard(kit);
          } else if (how == 255) {
            e.silence_all();
          }
        });
        break;
      }
      case Op::Render:
      case Op::kOps: {
        // Mostly short blocks, now and then one of up to the largest.
        const uint16_t n = in.u16();
        render(n & 0x8000 ? std::size_t(n & 0x1FFF) + 1 : std::size_t(n & 0x1FF) + 1);
        break;
      }
    }
  }
  // The tail of the last events.
  render(512);
  return 0;
}
