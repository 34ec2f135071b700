// The init sound and the factory sound table: 80 sounds in eight categories, in menu order.
// Every drum sound reaches the output through more than one path (dry and through resonant
// filters), so that a single hit sits at a working level, and then sets its own level so that
// the sounds of a category match in loudness. A harder hit brightens or lengthens every kick,
// snare, tom and hat through the sound's own velocity rows. Sounds end on their own (no
// sustain), so a short sequencer note plays them whole; rises and swells come from envelopes
// that fall from the start rather than from slow attacks, which a short note would cut.

#include "tools/factory_gen/design.h"

namespace dobrix::factory {

namespace {

using enum Wave;
using enum FilterKind;
using enum FmLaw;

// Category colours, lightened a step per row so that pads of one category still tell apart.
Rgb shade(Rgb c, int row) {
  // The sum runs in int and multiplies before dividing, so small steps survive the rounding down:
  // red 230 at row 1 gives 230 + 25 * 1 / 12 = 232, and green 84 gives 84 + 171 / 12 = 98. Row 0
  // returns the colour itself and row 12 would be white; a higher row could pass 255 and wrap in
  // the cast.
  auto up = [row](uint8_t v) { return uint8_t(v + (255 - v) * row / 12); };
  return {up(c.r), up(c.g), up(c.b)};
}
// One base colour per category. In the six drum tables shading starts at row 1, because their
// first row is a simple_* function with no colour passed in; glitch and fx use the plain colour
// for their first row.
constexpr Rgb kKick{230, 84, 60}, kSnare{240, 200, 120}, kPerc{120, 220, 140}, kTom{110, 150, 240},
    kHat{200, 200, 210}, kRide{250, 170, 60}, kGlitch{190, 90, 230}, kFx{70, 200, 215};

// Kicks: a falling sine on a resonant body, then something of each character.
std::vector<FactoryRow> kicks() {
  // Copied into each lambda, because the rows are called after this function has returned. The
  // lambdas return a Design, which std::function<Sound()> converts, and that conversion is where
  // the clamping happens. Each name stands twice, in the row and in the design; factory_gen writes
  // out only the design, so keep the two equal.
  const Rgb c = kKick;
  return {
      {"kick", "1 simple", simple_kick},
      {"kick", "2 noisy",
       [c] {
         // A burst of low-passed noise on the attack.
         return kick_design("2 noisy", shade(c, 1), -12, 30, 90, 34, 76)
             .level(93)
             .osc(1, White, 0)
             .filter(2, Lp12, 2500.0f, 10)
             .env(1, 0, 44, 0, 10)
             .mod(env(1), ModDest::mixer_send(1, 2), 110);
       }},
      {"kick", "3 clicky",
       [c] {
         // A few milliseconds of a high square on the attack.
         return kick_design("3 clicky", shade(c, 2), -12, 40, 90, 30, 74)
             .level(93)
             .osc(1, Sqr, 24, 0, 64)
             .env(1, 0, 34, 0, 5)
             .mod(env(1), dry_of(1), 127);
       }},
      {"kick", "4 metal",
       [c] {
         // FM from an off-ratio sine that dies within the first 40 ms.
         return kick_design("4 metal", shade(c, 3), -12, 35, 80, 30, 78)
             .level(91)
             .osc(1, Sin, 7, 30)
             .fm(0, 0, 1, Exp, 0)
             .env(1, 0, 54, 0, 10)
             .mod(env(1), fm_of(0, 0), 70);
       }},
      {"kick", "5 wobble",
       [c] {
         // The LFO's small depth of 8 ripples the pitch on top of the kick's own fall. Levels in
         // this table drop as the tail grows: decay 66 goes with 98 or 99, 82 with 89 here and 86
         // with 86, so set the level again after changing a decay.
         return kick_design("5 wobble", shade(c, 4), -12, 45, 70, 30, 82)
             .level(89)
             .lfo(0, LfoShape::Sin, 95)
             .mod(lfo(0), pitch(0), 8);
       }},
      {"kick", "6 sub",
       [c] { return kick_design("6 sub", shade(c, 5), -19, 50, 50, 44, 86).mod(env(3), kAmpLevel, 16).level(86); }},
      {"kick", "7 punch",
       [c] { return kick_design("7 punch", shade(c, 6), -10, 70, 127, 24, 70).level(93); }},
      {"kick", "8 donk",
       [c] {
         // A higher, hollow kick: linear FM from an octave above bounces the pitch.
         return kick_design("8 donk", shade(c, 7), -7, 20, 60, 24, 66)
             .level(99)
             .osc(1, Sin, 5)
             .fm(0, 0, 1, Linear, 0)
             .env(1, 0, 44, 0, 10)
             .mod(env(1), fm_of(0, 0), 50);
       }},
      {"kick", "9 rumble",
       [c] {
         // Low pink noise driven hard under a long sub.
         return kick_design("9 rumble", shade(c, 8), -14, 60, 60, 34, 88)
             .level(87)
             .osc(1, Pink, 0)
             .send(1, 2, 110)
             .filter(2, Lp24, 180.0f, 30, 60);
       }},
      {"kick", "10 click",
       [c] {
         // A bright click of noise and square over a short body.
         return kick_design("10 click", shade(c, 9), -12, 30, 110, 22, 66)
             .level(98)
             .osc(1, White, 0)
             .filter(2, Hp12, 4000.0f)
             .osc(2, Sqr, 36, 0, 64)
             .env(1, 0, 22, 0, 5)
             .mod(env(1), ModDest::mixer_send(1, 2), 127)
             .mod(env(1), dry_of(2), 90);
       }},
  };
}

// Snares: a tuned body under noise, in changing proportions and colours.
std::vector<FactoryRow> snares() {
  // The last four arguments of snare_design() are the body's pitch and decay, the noise frequency
  // and the overall decay. The calls after it change that base: osc() and filter() overwrite what
  // it set, while mod() and vel() can only add rows behind its own.
  const Rgb c = kSnare;
  return {
      {"snare", "1 simple", simple_snare},
      {"snare", "2 quirky",
       [c] {
         // filter() replaces the kind, frequency, resonance and drive of filter 0 but leaves its
         // sends, chain and gain as the base has them. Envelope 2 lifts the cutoff at the strike
         // and lets it fall back to 5000 Hz, and the high resonance makes that fall audible.
         return snare_design("2 quirky", shade(c, 1), 5, 46, 3200.0f, 74)
             .level(126)
             .filter(0, Lp24, 5000.0f, 70)
             .env(2, 0, 44, 0, 10)
             .mod(env(2), cutoff(0), 40);
       }},
      {"snare", "3 weird",
       [c] {
         // Oscillator 2 is set up as an FM source for oscillator 0. Its extra 40 cents keep it off
         // the semitone grid, so the added partials do not line up with the body. The LFO moves
         // filter 1 alone.
         return snare_design("3 weird", shade(c, 2), 3, 50, 2900.0f, 76)
             .level(127)
             .osc(2, Sin, 10, 40)
             .fm(0, 0, 2, Exp, 60)
             .lfo(0, LfoShape::Sh, 110)
             .mod(lfo(0), cutoff(1), 40);
       }},
      {"snare", "4 metal",
       [c] {
         // A square ringing in the band-pass, like a tight steel shell.
         return snare_design("4 metal", shade(c, 3), 7, 54, 4500.0f, 74)
             .level(127)
             .osc(2, Sqr, 18, 20, 64)
             .send(2, 1, 100);
       }},
      {"snare", "5 wobble",
       [c] {
         // One LFO feeds both rows, so brightness and pitch move in step. The pitch row is kept at
         // 8 against 40 for the cutoff, which leaves the drum's tuning recognisable.
         return snare_design("5 wobble", shade(c, 4), 7, 50, 3500.0f, 76)
             .level(124)
             .lfo(0, LfoShape::Tri, 100)
             .mod(lfo(0), cutoff(0), 40)
             .mod(lfo(0), pitch(0), 8);
       }},
      {"snare", "6 tone",
       [c] {
         // More body: two tuned sines that ring longer.
         return snare_design("6 tone", shade(c, 5), 7, 62, 2600.0f, 74)
             .level(127)
             .osc(2, Sin, 14, 0, 40)
             .mod(env(1), dry_of(2), 80);
       }},
      {"snare", "7 noise",
       [c] { return snare_design("7 noise", shade(c, 6), 12, 30, 4400.0f, 76).level(125); }},
      {"snare", "8 clap",
       [c] {
         // Three bursts of band-passed noise, each envelope peaking a little later, then a tail.
         return Design("8 clap", shade(c, 7), 39)
             .level(127)
             .amp(0, 74, 0, 40)
             .osc(0, White, 0)
             .send(0, 0, 50)
             .filter(0, Bp12, 1300.0f, 60, 20)
             .send(0, 1, 50)
             .filter(1, Bp12, 2600.0f, 50, 20)
             .send(0, 2, 50)
             .filter(2, Bp12, 900.0f, 50, 20)
             .env(1, 0, 30, 0, 10)
             .env(2, 32, 30, 0, 10)
             .env(3, 42, 40, 0, 10)
             .mod(env(1), ModDest::mixer_send(0, 0), 97)
             .mod(env(2), ModDest::mixer_send(0, 0), 97)
             .mod(env(3), ModDest::mixer_send(0, 0), 97)
             .mod(env(1), ModDest::mixer_send(0, 1), 97)
             .mod(env(2), ModDest::mixer_send(0, 1), 97)
             .mod(env(3), ModDest::mixer_send(0, 1), 97)
             .mod(env(1), ModDest::mixer_send(0, 2), 77)
             .mod(env(2), ModDest::mixer_send(0, 2), 77)
             .mod(env(3), ModDest::mixer_send(0, 2), 77)
             .send(0, 3, 40)
             .filter(3, Bp12, 1800.0f, 40, 20)
             .mod(env(1), ModDest::mixer_send(0, 3), 87)
             .mod(env(2), ModDest::mixer_send(0, 3), 87)
             .mod(env(3), ModDest::mixer_send(0, 3), 87)
             .vel(cutoff(0), 24)
             .vel(kAmpDecay, 12);
       }},
      {"snare", "9 rimshot",
       [c] {
         // A high, short body with a square crack on the attack.
         return snare_design("9 rimshot", shade(c, 8), 19, 40, 4500.0f, 66)
             .level(127)
             .surface(Surface::Rim)
             .osc(2, Sqr, 26, 0, 64)
             .mod(env(1), dry_of(2), 70);
       }},
      {"snare", "10 loose",
       [c] {
         // Low tuned and long, with the snares loose: the noise rings on.
         return snare_design("10 loose", shade(c, 9), 5, 64, 2900.0f, 81)
             .level(125)
             .filter(1, Bp12, 2200.0f, 60)
             .instability(40);
       }},
  };
}

// Percussion: pitched bodies, struck or blown.
std::vector<FactoryRow> percs() {
  // There is no shared base for percussion as there is for the other drums: from the second row
  // on, each design starts from a blank sound and has to set its own envelope, surface, paths and
  // any velocity row. A change to one therefore reaches no other.
  const Rgb c = kPerc;
  return {
      {"perc", "1 simple", simple_perc},
      {"perc", "2 quirky",
       [c] {
         // The saw goes out dry and through three filters side by side, all fed at 127. Envelope 0
         // decays in 40 against the amplitude's 62, so the band-pass falls back to 1500 Hz while
         // the sound still rings; a harder hit starts that fall from higher up.
         return Design("2 quirky", shade(c, 1), 56)
             .level(123)
             .surface(Surface::Rim)
             .amp(0, 62, 0, 30)
             .osc(0, Saw, 14, 0, 20)
             .dry(0, 127)
             .send(0, 0, 127)
             .filter(0, Bp12, 1500.0f, 80)
             .send(0, 1, 127)
             .filter(1, Lp12, 600.0f, 60)
             .send(0, 2, 127)
             .filter(2, Lp12, 300.0f, 60)
             .env(0, 0, 40, 0, 10)
             .mod(env(0), cutoff(0), 60)
             .vel(cutoff(0), 20);
       }},
      {"perc", "3 weird",
       [c] {
         // The two oscillators modulate each other: 0 takes 1 by the Exp law and 1 takes 0 by the
         // Linear law, so changing either amount alters both waves. The velocity row names
         // oscillator 0, slot 0, the same pair as the first fm() call; move one and the other must
         // follow.
         return Design("3 weird", shade(c, 2), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 62, 0, 30)
             .osc(0, Sin, 10, 0, 50)
             .dry(0, 127)
             .send(0, 0, 127)
             .filter(0, Bp12, 600.0f, 40)
             .send(0, 1, 127)
             .filter(1, Lp12, 800.0f, 60)
             .osc(1, Sin, 27, 33)
             .fm(0, 0, 1, Exp, 60)
             .fm(1, 0, 0, Linear, 40)
             .vel(fm_of(0, 0), 20);
       }},
      {"perc", "4 metal",
       [c] {
         // The squares sit at 17, 23.45 and 29.10 semitones. The gaps of 6.45 and 5.65 semitones
         // avoid plain intervals, and the outer two are an octave and 10 cents apart, so they beat
         // instead of fusing into one tone. Equal levels keep any one of them from standing out as
         // the pitch.
         return Design("4 metal", shade(c, 3), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 68, 0, 40)
             .osc(0, Sqr, 17, 0, 64)
             .osc(1, Sqr, 23, 45, 64)
             .osc(2, Sqr, 29, 10, 64)
             .dry(0, 110)
             .dry(1, 110)
             .dry(2, 110)
             .send(0, 0, 90)
             .send(1, 0, 90)
             .send(2, 0, 90)
             .filter(0, Bp12, 3000.0f, 60)
             .vel(cutoff(0), 16);
       }},
      {"perc", "5 wobble",
       [c] {
         // A square LFO makes the pitch jump between two values instead of gliding. The filters
         // are not modulated, so the two pitches also differ in colour as they fall at different
         // places around the 300 Hz band-pass.
         return Design("5 wobble", shade(c, 4), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 64, 0, 35)
             .osc(0, Tri, 12, 0, 0)
             .dry(0, 127)
             .send(0, 0, 127)
             .filter(0, Bp12, 300.0f, 40)
             .send(0, 1, 127)
             .filter(1, Lp12, 1000.0f, 20)
             .lfo(0, LfoShape::Sqr, 105)
             .mod(lfo(0), pitch(0), 25);
       }},
      {"perc", "6 cowbell",
       [c] {
         // Two squares a fifth-and-a-bit apart through a band-pass, as the classic machines do.
         return Design("6 cowbell", shade(c, 5), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 78, 0, 35)
             .osc(0, Sqr, 24, 55, 64)
             .osc(1, Sqr, 31, 34, 64)
             .send(0, 0, 127)
             .send(1, 0, 127)
             .filter(0, Bp12, 800.0f, 60)
             .dry(0, 40)
             .dry(1, 40)
             .env(0, 0, 50, 0, 10)
             .mod(env(0), kAmpLevel, 20)
             .vel(cutoff(0), 16);
       }},
      {"perc", "7 conga",
       [c] {
         // Dry and send start at 60 and envelope 3 lifts both by 67; as a plain sum that is 127 at
         // the strike, falling back to 60, so the slap stands out from the tail. The pitch bend is
         // shorter, 30 against 46. The band-pass at 175 Hz is the F five semitones above C3 (130.8
         // Hz), the same offset as the oscillator's, so retune the two together.
         return Design("7 conga", shade(c, 6), 63)
             .level(114)
             .surface(Surface::Tom)
             .amp(0, 75, 0, 35)
             .osc(0, Sin, 5, 0, 40)
             .dry(0, 60)
             .send(0, 0, 60)
             .filter(0, Bp12, 175.0f, 40)
             .send(0, 1, 127)
             .filter(1, Lp12, 400.0f, 40)
             .env(3, 0, 46, 0, 10)
             .mod(env(3), dry_of(0), 67)
             .mod(env(3), ModDest::mixer_send(0, 0), 67)
             .mod(env(3), kAmpLevel, 30)
             .env(0, 0, 30, 0, 10)
             .pitch_env(0, 0, 20)
             .vel(kAmpDecay, 10);
       }},
      {"perc", "8 wood",
       [c] {
         // Oscillator 1 is 19 semitones above oscillator 0, a ratio of about 2.997, so the FM
         // partials fall almost on the harmonics and the tone stays woody rather than metallic.
         // The 523 Hz band-pass is 24 semitones above C3, matching the oscillator's offset of 24.
         return Design("8 wood", shade(c, 7), 76)
             .level(124)
             .surface(Surface::Rim)
             .amp(0, 57, 0, 20)
             .osc(0, Tri, 24, 0, 0)
             .dry(0, 127)
             .send(0, 0, 127)
             .filter(0, Bp12, 523.0f, 60)
             .osc(1, Sin, 43)
             .fm(0, 0, 1, Linear, 30);
       }},
      {"perc", "9 agogo",
       [c] {
         // Here the FM source is 14 semitones up, a ratio of about 2.24, which gives partials off
         // the harmonic series and so a bell-like tone. Velocity deepens that FM. The strike is
         // accented by envelope 3 as in the conga, and 587 Hz is 26 semitones above C3, the
         // oscillator's own offset.
         return Design("9 agogo", shade(c, 8), 67)
             .level(121)
             .surface(Surface::Rim)
             .amp(0, 76, 0, 40)
             .osc(0, Sin, 26, 0, 40)
             .dry(0, 60)
             .send(0, 0, 60)
             .filter(0, Bp12, 587.0f, 50)
             .env(3, 0, 44, 0, 10)
             .mod(env(3), dry_of(0), 67)
             .mod(env(3), ModDest::mixer_send(0, 0), 67)
             .mod(env(3), kAmpLevel, 30)
             .osc(1, Sin, 40)
             .fm(0, 0, 1, Exp, 30)
             .vel(fm_of(0, 0), 20);
       }},
      {"perc", "10 stick",
       [c] {
         // Two separate layers: the noise goes only to filter 0 and the triangle to filter 1 and
         // the dry output. No dry level is set for the noise, so it is heard as the narrow band
         // around 3500 Hz. The short decay of 57 covers both layers.
         return Design("10 stick", shade(c, 9), 75)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 57, 0, 15)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 3500.0f, 60)
             .osc(1, Tri, 31)
             .dry(1, 100)
             .send(1, 1, 127)
             .filter(1, Bp12, 800.0f, 50);
       }},
  };
}

// Toms: rounder and longer than kicks, higher as the rows go on.
std::vector<FactoryRow> toms() {
  // Rows 2, 5 and 6 route envelope 3 to the level without setting its stages, so its shape comes
  // from the base that tom_design() returns. A change to that envelope there alters how hard these
  // three rows strike.
  const Rgb c = kTom;
  return {
      {"tom", "1 simple", simple_tom},
      {"tom", "2 quirky",
       [c] {
         // A triangle whose pitch rises into the note.
         return tom_design("2 quirky", shade(c, 1), 45, 0, -30, 80).mod(env(3), kAmpLevel, 16).level(94).osc(0, Tri, 0, 0, 0);
       }},
      {"tom", "3 weird",
       [c] {
         // The FM slot is given amount 0: it only fixes the source and the law, and envelope 1
         // supplies the depth. Its decay of 60 ends before the body's 82, so the odd partials fade
         // and the plain drum is left ringing.
         return tom_design("3 weird", shade(c, 2), 45, -2, 30, 82)
             .level(89)
             .osc(1, Sin, 5, 17)
             .fm(0, 0, 1, Exp, 0)
             .env(1, 0, 60, 0, 20)
             .mod(env(1), fm_of(0, 0), 50);
       }},
      {"tom", "4 metal",
       [c] {
         // The square takes a path of its own into filter 2 and is given no dry level here, so it
         // is heard through the strong resonance at 400 Hz. The send of 60 keeps it under the
         // drum.
         return tom_design("4 metal", shade(c, 3), 45, -3, 30, 84)
             .level(88)
             .osc(1, Sqr, 16, 30, 64)
             .send(1, 2, 60)
             .filter(2, CmbPos, 400.0f, 90);
       }},
      {"tom", "5 wobble",
       [c] {
         // Only mod(), and the calls built on it, depend on their order, since each takes the next
         // row; level() or lfo() could stand anywhere in the chain. The LFO is slower and
         // shallower than in the wobble kick, 85 and 6 against 95 and 8.
         return tom_design("5 wobble", shade(c, 4), 45, -3, 30, 86)
             .mod(env(3), kAmpLevel, 10)
             .level(84)
             .lfo(0, LfoShape::Sin, 85)
             .mod(lfo(0), pitch(0), 6);
       }},
      {"tom", "6 low",
       [c] { return tom_design("6 low", shade(c, 5), 41, -8, 35, 86).mod(env(3), kAmpLevel, 10).level(85); }},
      {"tom", "7 synth",
       [c] {
         // A saw through a resonant low-pass that closes with the pitch.
         return tom_design("7 synth", shade(c, 6), 47, 0, 50, 80)
             .level(100)
             .osc(0, Saw, 0, 0, 0)
             .dry(0, 40)
             .send(0, 2, 80)
             .filter(2, Lp24, 400.0f, 70)
             .env(1, 0, 60, 0, 20)
             .mod(env(1), cutoff(2), 50);
       }},
      {"tom", "8 slap",
       [c] {
         // The noise has no fixed send here: the row from envelope 1 opens the send to filter 2
         // and closes it again, so the noise is a burst. The envelope's 36 against the body's 76
         // keeps it on the attack.
         return tom_design("8 slap", shade(c, 7), 48, 2, 40, 76)
             .level(92)
             .osc(1, White, 0)
             .filter(2, Bp12, 2000.0f, 40)
             .env(1, 0, 36, 0, 10)
             .mod(env(1), ModDest::mixer_send(1, 2), 100);
       }},
      {"tom", "9 bend",
       [c] {
         // A long, deep fall in pitch.
         return tom_design("9 bend", shade(c, 8), 45, 0, 80, 84)
             .level(82)
             .env(0, 0, 64, 0, 40)
             .mod(kAmpEnv, kAmpLevel, 24);
       }},
      {"tom", "10 ring",
       [c] {
         // fm() takes the destination first, so here the upper sine, oscillator 1, is modulated by
         // the drum's oscillator 0 and not the other way round. The body stays clean and only the
         // ring at 19 semitones gains partials.
         return tom_design("10 ring", shade(c, 9), 50, 2, 20, 86)
             .level(87)
             .osc(1, Sin, 19, 0, 20)
             .dry(1, 40)
             .fm(1, 0, 0, Linear, 30);
       }},
  };
}

// Hats: filtered noise and dense square clusters, short to open.
std::vector<FactoryRow> hats() {
  // The last argument of hat_design() is the decay and separates short from long: the short rows
  // use 60 to 64, \"5 wobble\" 88 and \"7 open\" 94. The two long rows also run at levels 113 and
  // 114, where the short ones need 126 or 127 to sound as loud.
  const Rgb c = kHat;
  return {
      {"hat", "1 simple", simple_hat},
      {"hat", "2 quirky",
       [c] {
         // The LFO moves the cutoff of filter 1 only. Filter 0 gets no new row, so part of the hat
         // keeps a steady colour under the changing one.
         return hat_design("2 quirky", shade(c, 1), 42, 8000.0f, 62)
             .level(127)
             .lfo(0, LfoShape::Sh, 120)
             .mod(lfo(0), cutoff(1), 30);
       }},
      {"hat", "3 weird",
       [c] {
         // Oscillator 2 modulates oscillator 1 from 7.13 semitones above, a fifth and 13 cents.
         // That small offset from a true fifth keeps the partials drifting against each other. The
         // result joins filter 0, while oscillator 0 stays as the base set it.
         return hat_design("3 weird", shade(c, 2), 42, 6000.0f, 62)
             .level(127)
             .osc(1, Sqr, 40, 0, 64)
             .osc(2, Sqr, 47, 13, 64)
             .fm(1, 0, 2, Linear, 100)
             .send(1, 0, 127);
       }},
      {"hat", "4 metal",
       [c] {
         // Four detuned squares high-passed, with less noise.
         return hat_design("4 metal", shade(c, 3), 42, 7000.0f, 64)
             .level(127)
             .send(0, 0, 60)
             .osc(1, Sqr, 36, 0, 64)
             .osc(2, Sqr, 42, 50, 64)
             .osc(3, Sqr, 45, 20, 64)
             .send(1, 0, 127)
             .send(2, 0, 127)
             .send(3, 0, 127);
       }},
      {"hat", "5 wobble",
       [c] {
         // Envelope 3 lifts the level at the start so that the strike stands out from the long
         // tail. Cutoff and pan share one LFO, so the hat always brightens towards the same side.
         return hat_design("5 wobble", shade(c, 4), 42, 6500.0f, 88)
             .env(3, 0, 56, 0, 10)
             .mod(env(3), kAmpLevel, 20)
             .level(113)
             .lfo(0, LfoShape::Tri, 110)
             .mod(lfo(0), cutoff(0), 40)
             .mod(lfo(0), kAmpPan, 40);
       }},
      {"hat", "6 closed",
       [c] { return hat_design("6 closed", shade(c, 5), 42, 9000.0f, 62).level(127); }},
      {"hat", "7 open",
       [c] {
         // The same accent on the strike as in \"5 wobble\", again because of the long decay. The
         // square enters the filter at only 40, a hint of pitch under the noise.
         return hat_design("7 open", shade(c, 6), 46, 7000.0f, 94)
             .env(3, 0, 56, 0, 10)
             .mod(env(3), kAmpLevel, 20)
             .level(114)
             .osc(1, Sqr, 40, 0, 64)
             .send(1, 0, 40);
       }},
      {"hat", "8 shaker",
       [c] {
         // amp() replaces all four stages at once, so the decay of 64 has to be given again beside
         // the new attack of 30. Change it in both places. The attack softens the onset, which a
         // hat would otherwise have sharp.
         return hat_design("8 shaker", shade(c, 7), 70, 6000.0f, 64).level(126).amp(30, 64, 0, 30);
       }},
      {"hat", "9 zap",
       [c] {
         // A high saw that drops fast under the noise.
         return hat_design("9 zap", shade(c, 8), 42, 8000.0f, 62)
             .level(127)
             .osc(1, Saw, 48, 0, 0)
             .send(1, 0, 90)
             .env(0, 0, 30, 0, 10)
             .pitch_env(0, 1, -60);
       }},
      {"hat", "10 pedal",
       [c] { return hat_design("10 pedal", shade(c, 9), 44, 6000.0f, 60).level(127); }},
  };
}

// Rides and cymbals: long FM tones over a wash of noise.
std::vector<FactoryRow> rides() {
  // The third number passed to ride_design() after the colour is the FM ratio in semitones: 12
  // doubles the frequency, 19 is a ratio of about 3 and 26 about 4.49. Ratios near whole numbers
  // ring like a bell, the others clang. It is followed by the FM amount and the decay.
  const Rgb c = kRide;
  return {
      {"ride", "1 simple", simple_ride},
      {"ride", "2 quirky",
       [c] { return ride_design("2 quirky", shade(c, 1), 51, 43, 26, 70, 104).level(118); }},
      {"ride", "3 weird",
       [c] {
         // osc() overwrites pitch as well as wave, so the 34 semitones passed to ride_design() are
         // repeated for the triangle; change both together. The added slot lets oscillator 0
         // modulate oscillator 1 for a rougher tone.
         return ride_design("3 weird", shade(c, 2), 51, 34, 12, 80, 108)
             .level(120)
             .osc(0, Tri, 34, 0, 0)
             .fm(1, 0, 0, Exp, 30);
       }},
      {"ride", "4 metal",
       [c] {
         // Oscillator 3 adds a square, 40 cents off the semitone grid, through its own send into
         // filter 1. The band-pass at 7000 Hz lets its upper harmonics through and holds back its
         // fundamental, so it adds edge rather than a second note.
         return ride_design("4 metal", shade(c, 3), 51, 38, 7, 40, 108)
             .level(121)
             .osc(3, Sqr, 45, 40, 64)
             .send(3, 1, 90)
             .filter(1, Bp12, 7000.0f, 40);
       }},
      {"ride", "5 wobble",
       [c] {
         // The LFO moves the FM depth and not the pitch: the overtones swell and thin while the
         // note itself stays put.
         return ride_design("5 wobble", shade(c, 4), 51, 36, 7, 80, 106)
             .level(117)
             .lfo(0, LfoShape::Sin, 90)
             .mod(lfo(0), fm_of(0, 0), 30);
       }},
      {"ride", "6 bell",
       [c] {
         // The bell tone is a sine at 48 semitones, an octave above the ride's 36. It goes out
         // dry, past the filters, so it stays clear of the wash.
         return ride_design("6 bell", shade(c, 5), 53, 36, 19, 50, 100)
             .level(118)
             .osc(3, Sin, 48, 0, 30)
             .dry(3, 60);
       }},
      {"ride", "7 ping",
       [c] { return ride_design("7 ping", shade(c, 6), 51, 43, 19, 35, 98).level(119); }},
      {"ride", "8 wash",
       [c] {
         // The decay of 110 is repeated in amp(), which replaces the whole envelope; its attack of
         // 20 takes the edge off the strike. Filter 0 becomes a steep high-pass at 5000 Hz and
         // thins out what is sent to it.
         return ride_design("8 wash", shade(c, 7), 55, 38, 7, 70, 110)
             .level(118)
             .amp(20, 110, 0, 100)
             .filter(0, Hp24, 5000.0f, 20);
       }},
      {"ride", "9 china",
       [c] {
         // The saw at 40.6 semitones lies 7.6 above the ride's 33, between a fifth and a sixth, so
         // it clashes. The drive of 60 in its band-pass roughens it further, and the level of 111
         // is the lowest set in this table.
         return ride_design("9 china", shade(c, 8), 52, 33, 7, 90, 104)
             .level(111)
             .osc(3, Saw, 40, 60, 0)
             .send(3, 1, 100)
             .filter(1, Bp12, 4500.0f, 50, 60);
       }},
      {"ride", "10 sizzle",
       [c] {
         // The negative amount turns the LFO over: as it rises, the send of oscillator 2 into
         // filter 0 drops. At rate 127, the fastest in these tables, the drops come as a rattle
         // rather than a pulse.
         return ride_design("10 sizzle", shade(c, 9), 59, 36, 17, 50, 110)
             .level(118)
             .lfo(0, LfoShape::Sh, 127)
             .mod(lfo(0), ModDest::mixer_send(2, 0), -60);
       }},
  };
}

// Glitch: chopped, stepped and broken sounds.
std::vector<FactoryRow> glitches() {
  // These rows start from a blank sound at note 60 and have no velocity rows, so the designs
  // themselves route nothing from how hard the pad is hit. Seven of the ten get their broken
  // character from a single LFO; its rate sets how fine the pieces are.
  const Rgb c = kGlitch;
  return {
      {"glitch", "1 slice",
       [c] {
         // The square LFO acts on the level of the whole sound, so the dry saw and all four
         // filtered copies are cut together. The filters step down from 2500 to 150 Hz and fill in
         // the body.
         return Design("1 slice", c, 60)
             .level(127)
             .amp(0, 64, 0, 30)
             .osc(0, Saw, 0, 0, 30)
             .send(0, 0, 127)
             .filter(0, Lp24, 2500.0f, 70, 50)
             .send(0, 1, 127)
             .filter(1, Bp12, 700.0f, 80)
             .send(0, 2, 127)
             .filter(2, Lp12, 300.0f, 70)
             .send(0, 3, 127)
             .filter(3, Lp12, 150.0f, 60)
             .dry(0, 127)
             .lfo(0, LfoShape::Sqr, 118)
             .mod(lfo(0), kAmpLevel, -20);
       }},
      {"glitch", "2 stutter",
       [c] {
         // Here the LFO cuts only the dry path. The three filters keep sounding through the gaps,
         // so the stutter lies over a steady tone. Two of them sit at 1046 Hz, a C, to ring in
         // tune with the square when it plays a C.
         return Design("2 stutter", shade(c, 1), 60)
             .level(123)
             .amp(0, 74, 0, 50)
             .osc(0, Sqr, 12, 0, 64)
             .dry(0, 110)
             .send(0, 0, 127)
             .filter(0, Bp12, 1046.0f, 70)
             .send(0, 1, 127)
             .filter(1, Lp12, 2000.0f, 20)
             .send(0, 2, 127)
             .filter(2, Lp12, 1046.0f, 40)
             .lfo(0, LfoShape::Sqr, 105)
             .mod(lfo(0), dry_of(0), -80);
       }},
      {"glitch", "3 burst",
       [c] {
         // The noise goes only through filters. The LFO swings filter 0 widely, while filters 1
         // and 2 stay an octave apart at 3000 and 1500 Hz and hold the sound together between the
         // jumps.
         return Design("3 burst", shade(c, 2), 60)
             .level(127)
             .amp(0, 64, 0, 30)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Lp12, 1500.0f, 90, 60)
             .send(0, 1, 127)
             .filter(1, Bp12, 3000.0f, 80)
             .send(0, 2, 127)
             .filter(2, Bp12, 1500.0f, 80)
             .lfo(0, LfoShape::Sh, 125)
             .mod(lfo(0), cutoff(0), 90);
       }},
      {"glitch", "4 chop",
       [c] {
         // The LFO's -80 is the exact opposite of the slot's 80, so at the LFO's top the FM sums
         // to 0. The square shape thus switches between the plain triangle and the modulated one.
         // Change the two numbers together.
         return Design("4 chop", shade(c, 3), 60)
             .level(127)
             .amp(0, 68, 0, 40)
             .osc(0, Tri, 7, 0, 40)
             .dry(0, 127)
             .send(0, 0, 127)
             .filter(0, Lp12, 400.0f, 80)
             .osc(1, Sqr, 19, 0, 64)
             .fm(0, 0, 1, Exp, 80)
             .lfo(0, LfoShape::Sqr, 112)
             .mod(lfo(0), fm_of(0, 0), -80);
       }},
      {"glitch", "5 drop",
       [c] {
         // The negative amount puts the pitch at its lowest at the strike and lets it climb back
         // as the envelope falls. Starting 24 semitones up leaves room for that. The bend's decay
         // of 56 ends before the amplitude's 70, so the sound closes on its own pitch.
         return Design("5 drop", shade(c, 4), 60)
             .level(123)
             .amp(0, 70, 0, 45)
             .osc(0, Sin, 24, 0, 70)
             .dry(0, 127)
             .send(0, 0, 127)
             .filter(0, Lp12, 300.0f, 80)
             .env(0, 0, 56, 0, 30)
             .pitch_env(0, 0, -127);
       }},
      {"glitch", "6 shatter",
       [c] {
         // Oscillator 0 takes two FM sources, and they need separate slots: a second call on slot
         // 0 would replace the first. Oscillators 1 and 2 are given no path of their own, so they
         // are there to break up the first one. Their offsets of 7.7 and 14.3 semitones keep the
         // result far from a clear pitch.
         return Design("6 shatter", shade(c, 5), 60)
             .level(127)
             .amp(0, 66, 0, 40)
             .osc(0, Sqr, 30, 0, 64)
             .osc(1, Sqr, 37, 70, 64)
             .osc(2, Saw, 44, 30)
             .fm(0, 0, 1, Linear, 127)
             .fm(0, 1, 2, Exp, 90)
             .send(0, 0, 127)
             .filter(0, Hp12, 3000.0f, 60)
             .send(0, 1, 127)
             .filter(1, Bp12, 1500.0f, 60)
             .dry(0, 60)
             .instability(80);
       }},
      {"glitch", "7 reverse",
       [c] {
         // A swell that stops dead, as a sound played backwards does: an envelope falling from
         // the start holds the level down and lets it up, while the amplitude runs out just
         // after the top. Both ignore the note's length.
         return Design("7 reverse", shade(c, 6), 60)
             .level(127)
             .amp(0, 84, 0, 10)
             .osc(0, Saw, 0, 0, 40)
             .dry(0, 127)
             .send(0, 2, 127)
             .filter(2, Lp12, 600.0f, 60)
             .send(0, 0, 127)
             .filter(0, Lp24, 3000.0f, 70)
             .send(0, 1, 127)
             .filter(1, Bp12, 262.0f, 80)
             .env(0, 0, 80, 0, 10)
             .mod(env(0), kAmpLevel, -40)
             .mod(env(0), cutoff(0), -60);
       }},
      {"glitch", "8 bit",
       [c] {
         // The pitch moves but the low-pass stays at 800 Hz with high resonance, so each new pitch
         // puts a different harmonic on the peak and changes the colour as well as the note.
         return Design("8 bit", shade(c, 7), 60)
             .level(127)
             .amp(0, 66, 0, 40)
             .osc(0, Sqr, 12, 0, 64)
             .dry(0, 110)
             .send(0, 0, 127)
             .filter(0, Lp12, 800.0f, 80)
             .lfo(0, LfoShape::Sh, 120)
             .mod(lfo(0), pitch(0), 50);
       }},
      {"glitch", "9 skip",
       [c] {
         // One LFO drives pitch and level with opposite signs: when it goes up the pitch rises and
         // the level drops. Both rows change at the same instant, which makes one skip of the two.
         return Design("9 skip", shade(c, 8), 60)
             .level(127)
             .amp(0, 72, 0, 45)
             .osc(0, Sin, 5, 0, 80)
             .dry(0, 127)
             .send(0, 0, 127)
             .filter(0, Lp12, 500.0f, 80)
             .lfo(0, LfoShape::Sg, 116)
             .mod(lfo(0), pitch(0), 70)
             .mod(lfo(0), kAmpLevel, -30);
       }},
      {"glitch", "10 hash",
       [c] {
         // The pink noise does two jobs: it modulates the saw at full amount, blurring its pitch,
         // and it is mixed in at 80 through filter 0. The saw feeds both band-passes, of which the
         // first is driven much harder, 90 against 20.
         return Design("10 hash", shade(c, 9), 60)
             .level(127)
             .amp(0, 60, 0, 40)
             .osc(0, Pink, 0)
             .osc(1, Saw, 20)
             .fm(1, 0, 0, Linear, 127)
             .send(1, 0, 127)
             .send(0, 0, 80)
             .filter(0, Bp12, 2200.0f, 60, 90)
             .send(1, 1, 127)
             .filter(1, Bp12, 700.0f, 70, 20);
       }},
  };
}

// Effects: sweeps, drones and tones that move.
std::vector<FactoryRow> effects() {
  // Most of these are long sounds whose movement comes from a slow envelope or LFO. Where an
  // envelope does the moving, its decay is kept shorter than the amplitude's, so the movement is
  // finished before the sound has gone.
  const Rgb c = kFx;
  return {
      {"fx", "1 sweep",
       [c] {
         // Both band-passes start from the same lift of 110 and fall together to 400 and 800 Hz.
         // The envelope's decay of 95 is close to the amplitude's 100, so the sweep fills nearly
         // the whole sound.
         return Design("1 sweep", c, 60)
             .level(126)
             .amp(0, 100, 0, 90)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 400.0f, 90)
             .send(0, 1, 127)
             .filter(1, Bp12, 800.0f, 80)
             .env(0, 0, 95, 0, 60)
             .mod(env(0), cutoff(0), 110)
             .mod(env(0), cutoff(1), 110);
       }},
      {"fx", "2 zap",
       [c] {
         // The square is placed three octaves up because the bend pushes it down from there: the
         // pitch is lowest at the strike and returns as the envelope falls. The resonant low-pass
         // stays at 1500 Hz, so the moving harmonics sweep across its peak.
         return Design("2 zap", shade(c, 1), 60)
             .level(127)
             .amp(0, 66, 0, 40)
             .osc(0, Sqr, 36, 0, 64)
             .dry(0, 110)
             .send(0, 0, 127)
             .filter(0, Lp12, 1500.0f, 90)
             .env(0, 0, 46, 0, 20)
             .pitch_env(0, 0, -127);
       }},
      {"fx", "3 rise",
       [c] {
         // Pitch, brightness and level climb as an envelope falls from the start, so that a
         // short note still rises.
         return Design("3 rise", shade(c, 2), 60)
             .level(127)
             .amp(0, 102, 0, 50)
             .osc(0, Saw, -12, 0, 40)
             .send(0, 0, 127)
             .filter(0, Lp24, 4000.0f, 90)
             .send(0, 1, 127)
             .filter(1, Lp12, 4000.0f, 80)
             .send(0, 2, 127)
             .filter(2, Lp12, 800.0f, 60)
             .dry(0, 127)
             .env(0, 0, 100, 0, 30)
             .mod(env(0), cutoff(1), -100)
             .mod(env(0), cutoff(0), -100)
             .pitch_env(0, 0, -60)
             .mod(env(0), kAmpLevel, -20);
       }},
      {"fx", "4 impact",
       [c] {
         // Two layers with a filter each. The sine drops steeply from the full upward bend and
         // also feeds the 60 Hz low-pass; counted from C3, 17 semitones down is 49 Hz, just under
         // that peak, which keeps the low end strong. The noise goes through the heavily driven
         // filter 0 as the blast.
         return Design("4 impact", shade(c, 3), 36)
             .level(120)
             .amp(0, 96, 0, 80)
             .osc(0, Sin, -17, 0, 100)
             .dry(0, 127)
             .env(0, 0, 40, 0, 30)
             .pitch_env(0, 0, 127)
             .osc(1, Pink, 0)
             .send(1, 0, 127)
             .filter(0, Lp24, 900.0f, 30, 100)
             .send(0, 1, 127)
             .filter(1, Lp12, 60.0f, 60);
       }},
      {"fx", "5 drone",
       [c] {
         // A long one-shot rather than a held drone: it plays the same however long the note.
         return Design("5 drone", shade(c, 4), 48)
             .level(125)
             .voices(1)
             .amp(0, 118, 0, 100)
             .osc(0, Saw, -12, 0, 20)
             .osc(1, Saw, -12, 12, 20)
             .send(0, 0, 110)
             .send(1, 0, 110)
             .filter(0, Lp24, 900.0f, 60)
             .send(0, 1, 110)
             .send(1, 1, 110)
             .filter(1, Lp12, 300.0f, 60)
             .lfo(0, LfoShape::Tri, 40)
             .mod(lfo(0), cutoff(0), 40);
       }},
      {"fx", "6 chord",
       [c] {
         // Offsets of 0, 4, 7 and 12 semitones make a major triad with its octave; 3 in place of 4
         // would make it minor. All four saws have the same send and dry levels, so no note of the
         // chord leads.
         return Design("6 chord", shade(c, 5), 60)
             .level(127)
             .amp(0, 90, 0, 80)
             .osc(0, Saw, 0, 0, 20)
             .osc(1, Saw, 4, 0, 20)
             .osc(2, Saw, 7, 0, 20)
             .osc(3, Saw, 12, 0, 20)
             .send(0, 0, 80)
             .send(1, 0, 80)
             .send(2, 0, 80)
             .send(3, 0, 80)
             .filter(0, Lp12, 2500.0f, 30)
             .dry(0, 60)
             .dry(1, 60)
             .dry(2, 60)
             .dry(3, 60);
       }},
      {"fx", "7 siren",
       [c] {
         // The four low-passes are set alike and fed alike, so they act as equal copies that add
         // up: they give weight rather than different colours. Change all four together. The slow
         // triangle LFO glides the pitch evenly up and down.
         return Design("7 siren", shade(c, 6), 60)
             .level(123)
             .amp(0, 110, 0, 80)
             .osc(0, Tri, 19, 0, 20)
             .dry(0, 120)
             .send(0, 0, 127)
             .filter(0, Lp12, 3000.0f, 40)
             .send(0, 1, 127)
             .filter(1, Lp12, 3000.0f, 40)
             .send(0, 2, 127)
             .filter(2, Lp12, 3000.0f, 40)
             .send(0, 3, 127)
             .filter(3, Lp12, 3000.0f, 40)
             .lfo(0, LfoShape::Tri, 70)
             .mod(lfo(0), pitch(0), 60);
       }},
      {"fx", "8 ufo",
       [c] {
         // The LFO drives pitch and FM depth with the same sign, so the tone is richest where the
         // pitch is highest. Oscillator 1 is set a fifth above, 19 against 12 semitones, as the FM
         // source.
         return Design("8 ufo", shade(c, 7), 60)
             .level(126)
             .amp(0, 110, 0, 80)
             .osc(0, Sin, 12, 0, 60)
             .dry(0, 120)
             .send(0, 0, 127)
             .filter(0, Lp12, 1000.0f, 60)
             .osc(1, Sin, 19)
             .fm(0, 0, 1, Exp, 70)
             .lfo(0, LfoShape::Sin, 100)
             .mod(lfo(0), pitch(0), 40)
             .mod(lfo(0), fm_of(0, 0), 50);
       }},
      {"fx", "9 sub",
       [c] {
         // Counted from C3, 24 semitones down is about 33 Hz, below the 45 Hz low-pass, so the
         // fundamental passes. The two equal filters at 200 Hz add weight and let the next
         // harmonics through. The bend settles downwards, with a decay of 80 inside the
         // amplitude's 100.
         return Design("9 sub", shade(c, 8), 36)
             .level(114)
             .amp(0, 100, 0, 80)
             .osc(0, Sin, -24, 0, 90)
             .dry(0, 127)
             .send(0, 0, 127)
             .filter(0, Lp12, 45.0f, 60)
             .send(0, 1, 127)
             .filter(1, Lp12, 200.0f, 20)
             .send(0, 2, 127)
             .filter(2, Lp12, 200.0f, 20)
             .env(0, 0, 80, 0, 50)
             .pitch_env(0, 0, 30);
       }},
      {"fx", "10 air",
       [c] {
         // Breath that swells and fades on its own.
         return Design("10 air", shade(c, 9), 60)
             .level(127)
             .amp(0, 112, 0, 90)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 3000.0f, 90)
             .send(0, 1, 127)
             .filter(1, Bp12, 6000.0f, 90)
             .send(0, 2, 127)
             .filter(2, Bp12, 1500.0f, 90)
             .send(0, 3, 127)
             .filter(3, Bp12, 10000.0f, 90)
             .lfo(0, LfoShape::Sin, 60)
             .mod(lfo(0), cutoff(0), 50)
             .env(0, 0, 96, 0, 30)
             .mod(env(0), kAmpLevel, -24)
             .mod(kRandom, kAmpPan, 40);
       }},
  };
}

}  // namespace

// A plain sine at the pad's note, the starting point of a new sound.
Sound init_sound() {
  // One oscillator at full level with no sends, envelopes or modulation rows added, so whatever a
  // user changes next is heard directly. Returning the Design as a Sound runs the clamping.
  return Design("Init", kPalette[0], 48).level(127).osc(0, Sin, 0, 0, 0).dry(0, 127);
}

// The order is part of the output: factory_gen numbers the files by position within a category, so
// a row inserted before \"4 metal\" in the kicks would turn kick-4.json into kick-5.json. The rows
// of a category must also stay together, because the count restarts at 1 when the category changes
// and a split one would write over its own first files.
std::vector<FactoryRow> factory_rows() {
  std::vector<FactoryRow> rows;
  // The list holds plain function pointers, so all eight tables need the same signature. This
  // order is the menu order.
  for (auto part : {kicks, snares, percs, toms, hats, rides, glitches, effects}) {
    // The vector returned by part() lives until the inner loop ends, so its rows can be moved out
    // instead of copying their strings of design code.
    for (FactoryRow& row : part()) rows.push_back(std::move(row));
  }
  // Eight tables of ten rows give the 80 sounds. No design has run yet; each is built when its
  // function is called.
  return rows;
}

}  // namespace dobrix::factory
