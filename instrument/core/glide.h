#pragma once

// Macro glides: a set of macros (the 16 kit macros, or the 8 macros of one sound) moved from their
// present values to targets, at once or along a smooth curve over beats of the engine clock.
// Orders reach the audio thread through `GlideMail`, which the editor and the instrument post to;
// the engine's `Glides` take them once per block and write the macro values into the kit copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "framework/utils/poison_mutex.h"
#include "instrument/core/patch.h"

namespace dobrix {

// One request for a set of N macros.
template <int N>
struct GlideOrder {
  std::array<int32_t, N> values{};  // targets, clamped to 0..127 when taken
  double beats = 0.0;               // length in beats of the engine clock; 0 or less: at once

  bool operator==(const GlideOrder&) const = default;
};

using SoundGlideOrder = GlideOrder<kSoundMacros>;
using KitGlideOrder = GlideOrder<kKitMacros>;

// The length of a glide setting in beats: 0 for Instant, else the division in quarter notes.
double glide_beats(MacroGlide glide);

// At most one pending order behind a lock. Posting waits for the lock; taking only tries it, so
// the audio thread never stalls behind the editor. The lock is held only to copy one order. A
// holder that leaves through an exception breaks the mailbox: from then on posts are ignored and
// takes give none.
template <typename Order>
class GlideMailbox {
 public:
  void post(const Order& order) {
    if (auto pending = pending_.lock()) *pending = order;
  }

  // None when the lock is busy (the order stays for a later call), nothing is pending or the
  // mailbox is broken.
  std::optional<Order> take() {
    auto pending = pending_.try_lock();
    if (!pending) return std::nullopt;
    return std::exchange(*pending, std::nullopt);
  }

 private:
  varne::PoisonMutex<std::optional<Order>> pending_;
};

struct GlideMail {
  std::array<GlideMailbox<SoundGlideOrder>, kSounds> sound_mail;
  GlideMailbox<KitGlideOrder> global_mail;

  // A sound index above 5 is ignored (take gives none).
  void post_sound(std::size_t sound, const SoundGlideOrder& order);
  void post_global(const KitGlideOrder& order);
  std::optional<SoundGlideOrder> take_sound(std::size_t sound);
  std::optional<KitGlideOrder> take_global();
};

// One running glide of N macros.
template <int N>
struct GlideRun {
  std::array<bool, N> moving{};      // macro k still follows this glide
  std::array<float, N> from{};       // value at the start
  std::array<int32_t, N> to{};       // target, 0..127
  std::array<int32_t, N> written{};  // last value this glide wrote (at the start: the one found)
  double started = 0.0;              // engine clock at the start, beats
  double length = 0.0;               // beats, above 0
  bool running = false;

  // Applies an order at once, or starts a glide from the present values.
  void take(const GlideOrder<N>& order, std::array<Macro, N>& macros, double now);
  // Moves the glide to `now` and writes the macros that still follow it.
  void advance(std::array<Macro, N>& macros, double now);

  bool operator==(const GlideRun&) const = default;
};

struct Glides {
  GlideRun<kKitMacros> global;
  std::array<GlideRun<kSoundMacros>, kSounds> per_sound;

  // Takes every pending order, the kit's first, then sounds 0 to 5.
  void take(GlideMail& mail, Patch& kit, double now);
  // Advances every running glide, the kit's first, then sounds 0 to 5.
  void advance(Patch& kit, double now);
};

}  // namespace dobrix
