// The init sound and the factory sound table: 80 sounds in eight categories, in menu order.
// Every design routes at least one oscillator to the output (a blank sound has every send and
// dry level at 0) and plays loud enough at velocity 1 to be heard on its own pad.

#include "tools/factory_gen/design.h"

namespace dobrix::factory {

namespace {

using enum Wave;
using enum FilterKind;
using enum FmLaw;

ModSource env(int i) { return ModSource::of(ModSourceKind::Env, uint8_t(i)); }
ModSource lfo(int i) { return ModSource::of(ModSourceKind::Lfo, uint8_t(i)); }
const ModSource kRandom = ModSource::of(ModSourceKind::Random);

ModDest pitch(int o) { return ModDest::of(ModDestKind::OscPitch, uint8_t(o)); }
ModDest cutoff(int f) { return ModDest::of(ModDestKind::FilterFreq, uint8_t(f)); }
ModDest dry_of(int o) { return ModDest::of(ModDestKind::MixerDry, uint8_t(o)); }
ModDest fm_of(int o, int slot) { return ModDest::fm_amount(uint8_t(o), uint8_t(slot)); }
const ModDest kAmpPan = ModDest::of(ModDestKind::AmpPan);

// Category colours, lightened a step per row so that pads of one category still tell apart.
Rgb shade(Rgb c, int row) {
  auto up = [row](uint8_t v) { return uint8_t(v + (255 - v) * row / 12); };
  return {up(c.r), up(c.g), up(c.b)};
}
constexpr Rgb kKick{230, 84, 60}, kSnare{240, 200, 120}, kPerc{120, 220, 140}, kTom{110, 150, 240},
    kHat{200, 200, 210}, kRide{250, 170, 60}, kGlitch{190, 90, 230}, kFx{70, 200, 215};

// Kicks: a low sine with a falling pitch, then something of each character.
std::vector<FactoryRow> kicks() {
  const Rgb c = kKick;
  return {
      {"kick", "1 simple", simple_kick},
      {"kick", "2 noisy",
       [c] {
         return Design("2 noisy", shade(c, 1), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Tom)
             .amp(0, 66, 0, 40)
             .osc(0, Sin, -12, 0, 30)
             .dry(0, 120)
             .env(0, 0, 30, 0, 20)
             .pitch_env(0, 0, 100)
             .osc(1, White, 0)
             .send(1, 0, 90)
             .filter(0, Lp12, 3000.0f, 10);
       }},
      {"kick", "3 clicky",
       [c] {
         return Design("3 clicky", shade(c, 2), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Tom)
             .amp(0, 64, 0, 40)
             .osc(0, Sin, -12, 0, 40)
             .dry(0, 127)
             .env(0, 0, 28, 0, 20)
             .pitch_env(0, 0, 90)
             .osc(1, Sqr, 24, 0, 20)
             .env(1, 0, 8, 0, 5)
             .mod(env(1), dry_of(1), 110);
       }},
      {"kick", "4 metal",
       [c] {
         return Design("4 metal", shade(c, 3), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Tom)
             .amp(0, 70, 0, 45)
             .osc(0, Sin, -12, 0, 35)
             .dry(0, 127)
             .env(0, 0, 30, 0, 20)
             .pitch_env(0, 0, 80)
             .osc(1, Sin, 7, 30)
             .fm(0, 0, 1, Exp, 55);
       }},
      {"kick", "5 wobble",
       [c] {
         return Design("5 wobble", shade(c, 4), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Tom)
             .amp(0, 78, 0, 50)
             .osc(0, Sin, -12, 0, 45)
             .dry(0, 127)
             .env(0, 0, 26, 0, 20)
             .pitch_env(0, 0, 70)
             .lfo(0, LfoShape::Sin, 95)
             .mod(lfo(0), pitch(0), 20);
       }},
      {"kick", "6 sub",
       [c] {
         return Design("6 sub", shade(c, 5), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Tom)
             .amp(0, 88, 0, 60)
             .osc(0, Sin, -24, 0, 60)
             .dry(0, 127)
             .env(0, 0, 40, 0, 30)
             .pitch_env(0, 0, 45);
       }},
      {"kick", "7 punch",
       [c] {
         return Design("7 punch", shade(c, 6), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Tom)
             .amp(0, 60, 0, 40)
             .osc(0, Sin, -10, 0, 85)
             .dry(0, 127)
             .env(0, 0, 22, 0, 15)
             .pitch_env(0, 0, 127);
       }},
      {"kick", "8 donk",
       [c] {
         return Design("8 donk", shade(c, 7), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Tom)
             .amp(0, 52, 0, 35)
             .osc(0, Tri, 0, 0, 20)
             .dry(0, 127)
             .osc(1, Sin, 12)
             .fm(0, 0, 1, Linear, 60)
             .env(0, 0, 20, 0, 15)
             .mod(env(0), fm_of(0, 0), 60);
       }},
      {"kick", "9 rumble",
       [c] {
         return Design("9 rumble", shade(c, 8), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Tom)
             .amp(0, 92, 0, 70)
             .osc(0, Sin, -12, 0, 70)
             .send(0, 0, 127)
             .osc(1, Pink, 0)
             .send(1, 0, 80)
             .filter(0, Lp24, 300.0f, 30, 80)
             .env(0, 0, 34, 0, 20)
             .pitch_env(0, 0, 60);
       }},
      {"kick", "10 click",
       [c] {
         return Design("10 click", shade(c, 9), 36)
             .level(127)
             .voices(2)
             .surface(Surface::Rim)
             .amp(0, 40, 0, 25)
             .osc(0, Sqr, 24, 0, 30)
             .dry(0, 100)
             .osc(1, Sin, -12, 0, 50)
             .dry(1, 127)
             .env(0, 0, 18, 0, 10)
             .pitch_env(0, 1, 90);
       }},
  };
}

// Snares: a tone and a noise, in changing proportions and colours.
std::vector<FactoryRow> snares() {
  const Rgb c = kSnare;
  return {
      {"snare", "1 simple", simple_snare},
      {"snare", "2 quirky",
       [c] {
         return Design("2 quirky", shade(c, 1), 38)
             .level(127)
             .amp(0, 54, 0, 40)
             .osc(0, Tri, 5, 0, 60)
             .dry(0, 110)
             .env(0, 0, 24, 0, 10)
             .pitch_env(0, 0, 60)
             .osc(1, White, 0)
             .send(1, 0, 127)
             .filter(0, Bp12, 2500.0f, 50);
       }},
      {"snare", "3 weird",
       [c] {
         return Design("3 weird", shade(c, 2), 38)
             .level(127)
             .amp(0, 58, 0, 40)
             .osc(0, Sin, 3)
             .dry(0, 100)
             .osc(1, Sin, 10, 40)
             .fm(0, 0, 1, Exp, 70)
             .osc(2, White, 0)
             .send(2, 0, 110)
             .filter(0, Nc12, 1800.0f, 60)
             .lfo(0, LfoShape::Sh, 110)
             .mod(lfo(0), cutoff(0), 40);
       }},
      {"snare", "4 metal",
       [c] {
         return Design("4 metal", shade(c, 3), 38)
             .level(127)
             .amp(0, 62, 0, 45)
             .osc(0, Sqr, 7, 0, 30)
             .osc(1, Sqr, 18, 20, 50)
             .send(0, 0, 100)
             .send(1, 0, 100)
             .filter(0, Bp12, 3200.0f, 70)
             .osc(2, White, 0)
             .send(2, 1, 90)
             .filter(1, Hp12, 4000.0f, 10);
       }},
      {"snare", "5 wobble",
       [c] {
         return Design("5 wobble", shade(c, 4), 38)
             .level(127)
             .amp(0, 60, 0, 40)
             .osc(0, Sin, 7, 0, 50)
             .dry(0, 110)
             .osc(1, White, 0)
             .send(1, 0, 127)
             .filter(0, Lp12, 5000.0f, 40)
             .lfo(0, LfoShape::Tri, 100)
             .mod(lfo(0), cutoff(0), 60)
             .mod(lfo(0), pitch(0), 12);
       }},
      {"snare", "6 tone",
       [c] {
         return Design("6 tone", shade(c, 5), 38)
             .level(127)
             .amp(0, 56, 0, 40)
             .osc(0, Sin, 7, 0, 60)
             .dry(0, 127)
             .osc(1, Sin, 14, 0, 40)
             .dry(1, 90)
             .env(0, 0, 20, 0, 10)
             .pitch_env(0, 0, 40)
             .osc(2, White, 0)
             .send(2, 0, 60)
             .filter(0, Hp12, 2000.0f);
       }},
      {"snare", "7 noise",
       [c] {
         return Design("7 noise", shade(c, 6), 38)
             .level(127)
             .amp(0, 60, 0, 45)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Lp12, 7000.0f, 20)
             .osc(1, Pink, 0)
             .dry(1, 80);
       }},
      {"snare", "8 clap",
       [c] {
         return Design("8 clap", shade(c, 7), 39)
             .level(127)
             .amp(0, 58, 0, 40)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 1200.0f, 45, 70)
             .dry(0, 40)
             .lfo(0, LfoShape::Saw, 120)
             .mod(lfo(0), ModDest::of(ModDestKind::AmpLevel), -40);
       }},
      {"snare", "9 rimshot",
       [c] {
         return Design("9 rimshot", shade(c, 8), 37)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 38, 0, 25)
             .osc(0, Tri, 19, 0, 40)
             .dry(0, 127)
             .osc(1, Sqr, 26, 0, 10)
             .dry(1, 70)
             .osc(2, White, 0)
             .send(2, 0, 90)
             .filter(0, Hp24, 3000.0f, 20);
       }},
      {"snare", "10 loose",
       [c] {
         return Design("10 loose", shade(c, 9), 38)
             .level(127)
             .amp(0, 72, 0, 60)
             .osc(0, Sin, 5, 0, 55)
             .dry(0, 110)
             .osc(1, White, 0)
             .send(1, 0, 120)
             .filter(0, Lp24, 4000.0f, 10)
             .instability(40);
       }},
  };
}

// Percussion: short pitched bodies, struck or blown.
std::vector<FactoryRow> percs() {
  const Rgb c = kPerc;
  return {
      {"perc", "1 simple", simple_perc},
      {"perc", "2 quirky",
       [c] {
         return Design("2 quirky", shade(c, 1), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 44, 0, 30)
             .osc(0, Saw, 14, 0, 20)
             .send(0, 0, 127)
             .filter(0, Bp12, 1500.0f, 80)
             .env(0, 0, 20, 0, 10)
             .mod(env(0), cutoff(0), 60);
       }},
      {"perc", "3 weird",
       [c] {
         return Design("3 weird", shade(c, 2), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 48, 0, 30)
             .osc(0, Sin, 10, 0, 50)
             .dry(0, 127)
             .osc(1, Sin, 27, 33)
             .fm(0, 0, 1, Exp, 90)
             .fm(1, 0, 0, Linear, 40);
       }},
      {"perc", "4 metal",
       [c] {
         return Design("4 metal", shade(c, 3), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 56, 0, 40)
             .osc(0, Sqr, 17, 0, 40)
             .osc(1, Sqr, 23, 45, 40)
             .osc(2, Sqr, 29, 10, 40)
             .send(0, 0, 90)
             .send(1, 0, 90)
             .send(2, 0, 90)
             .filter(0, Bp12, 5000.0f, 60);
       }},
      {"perc", "5 wobble",
       [c] {
         return Design("5 wobble", shade(c, 4), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 50, 0, 35)
             .osc(0, Tri, 12, 0, 30)
             .dry(0, 127)
             .lfo(0, LfoShape::Sqr, 105)
             .mod(lfo(0), pitch(0), 25);
       }},
      {"perc", "6 cowbell",
       [c] {
         return Design("6 cowbell", shade(c, 5), 56)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 50, 0, 35)
             .osc(0, Sqr, 20, 0, 40)
             .osc(1, Sqr, 27, 50, 40)
             .send(0, 0, 110)
             .send(1, 0, 110)
             .filter(0, Bp12, 900.0f, 70);
       }},
      {"perc", "7 conga",
       [c] {
         return Design("7 conga", shade(c, 6), 63)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 52, 0, 35)
             .osc(0, Sin, 5, 0, 50)
             .dry(0, 127)
             .env(0, 0, 14, 0, 10)
             .pitch_env(0, 0, 35);
       }},
      {"perc", "8 wood",
       [c] {
         return Design("8 wood", shade(c, 7), 76)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 30, 0, 20)
             .osc(0, Tri, 24, 0, 10)
             .dry(0, 127)
             .osc(1, Sin, 43)
             .fm(0, 0, 1, Linear, 50);
       }},
      {"perc", "9 agogo",
       [c] {
         return Design("9 agogo", shade(c, 8), 67)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 58, 0, 40)
             .osc(0, Sin, 26, 0, 60)
             .dry(0, 127)
             .osc(1, Sin, 40)
             .fm(0, 0, 1, Exp, 45);
       }},
      {"perc", "10 stick",
       [c] {
         return Design("10 stick", shade(c, 9), 75)
             .level(127)
             .surface(Surface::Rim)
             .amp(0, 24, 0, 15)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 3500.0f, 90)
             .osc(1, Tri, 31)
             .dry(1, 100);
       }},
  };
}

// Toms: rounder and longer than kicks, higher as the rows go on.
std::vector<FactoryRow> toms() {
  const Rgb c = kTom;
  return {
      {"tom", "1 simple", simple_tom},
      {"tom", "2 quirky",
       [c] {
         return Design("2 quirky", shade(c, 1), 45)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 74, 0, 55)
             .osc(0, Tri, 0, 0, 40)
             .dry(0, 127)
             .env(0, 0, 40, 0, 20)
             .pitch_env(0, 0, -30);
       }},
      {"tom", "3 weird",
       [c] {
         return Design("3 weird", shade(c, 2), 45)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 78, 0, 55)
             .osc(0, Sin, -2, 0, 50)
             .dry(0, 127)
             .osc(1, Sin, 5, 17)
             .fm(0, 0, 1, Exp, 60)
             .env(0, 0, 50, 0, 20)
             .mod(env(0), fm_of(0, 0), -50);
       }},
      {"tom", "4 metal",
       [c] {
         return Design("4 metal", shade(c, 3), 45)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 80, 0, 60)
             .osc(0, Sin, -3, 0, 45)
             .dry(0, 127)
             .osc(1, Sqr, 16, 30, 20)
             .send(1, 0, 80)
             .filter(0, CmbPos, 400.0f, 90);
       }},
      {"tom", "5 wobble",
       [c] {
         return Design("5 wobble", shade(c, 4), 45)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 82, 0, 60)
             .osc(0, Sin, -3, 0, 55)
             .dry(0, 127)
             .lfo(0, LfoShape::Sin, 85)
             .mod(lfo(0), pitch(0), 30);
       }},
      {"tom", "6 low",
       [c] {
         return Design("6 low", shade(c, 5), 41)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 84, 0, 60)
             .osc(0, Sin, -8, 0, 55)
             .dry(0, 127)
             .env(0, 0, 45, 0, 30)
             .pitch_env(0, 0, 35);
       }},
      {"tom", "7 synth",
       [c] {
         return Design("7 synth", shade(c, 6), 47)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 76, 0, 55)
             .osc(0, Saw, 0, 0, 30)
             .send(0, 0, 127)
             .filter(0, Lp24, 1500.0f, 60)
             .env(0, 0, 40, 0, 20)
             .pitch_env(0, 0, 50)
             .mod(env(0), cutoff(0), 50);
       }},
      {"tom", "8 slap",
       [c] {
         return Design("8 slap", shade(c, 7), 48)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 60, 0, 40)
             .osc(0, Sin, 2, 0, 60)
             .dry(0, 127)
             .osc(1, White, 0)
             .send(1, 0, 100)
             .filter(0, Bp12, 2000.0f, 40)
             .env(0, 0, 12, 0, 10)
             .mod(env(0), cutoff(0), 40);
       }},
      {"tom", "9 bend",
       [c] {
         return Design("9 bend", shade(c, 8), 45)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 84, 0, 60)
             .osc(0, Sin, 0, 0, 50)
             .dry(0, 127)
             .env(0, 0, 70, 0, 40)
             .pitch_env(0, 0, 110);
       }},
      {"tom", "10 ring",
       [c] {
         return Design("10 ring", shade(c, 9), 50)
             .level(127)
             .surface(Surface::Tom)
             .amp(0, 90, 0, 70)
             .osc(0, Sin, 0, 0, 45)
             .dry(0, 110)
             .osc(1, Sin, 19, 0, 20)
             .dry(1, 80)
             .fm(1, 0, 0, Linear, 30);
       }},
  };
}

// Hats: filtered noise and dense square clusters, short to open.
std::vector<FactoryRow> hats() {
  const Rgb c = kHat;
  return {
      {"hat", "1 simple", simple_hat},
      {"hat", "2 quirky",
       [c] {
         return Design("2 quirky", shade(c, 1), 42)
             .level(127)
             .surface(Surface::Hat)
             .amp(0, 38, 0, 30)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 8000.0f, 70)
             .lfo(0, LfoShape::Sh, 120)
             .mod(lfo(0), cutoff(0), 50);
       }},
      {"hat", "3 weird",
       [c] {
         return Design("3 weird", shade(c, 2), 42)
             .level(127)
             .surface(Surface::Hat)
             .amp(0, 40, 0, 30)
             .osc(0, Sqr, 40, 0, 40)
             .osc(1, Sqr, 47, 13)
             .fm(0, 0, 1, Linear, 100)
             .send(0, 0, 127)
             .filter(0, Hp12, 6000.0f, 30);
       }},
      {"hat", "4 metal",
       [c] {
         return Design("4 metal", shade(c, 3), 42)
             .level(127)
             .surface(Surface::Hat)
             .amp(0, 42, 0, 30)
             .osc(0, Sqr, 36, 0, 40)
             .osc(1, Sqr, 42, 50, 40)
             .osc(2, Sqr, 45, 20, 40)
             .osc(3, Sqr, 49, 70, 40)
             .send(0, 0, 127)
             .send(1, 0, 127)
             .send(2, 0, 127)
             .send(3, 0, 127)
             .filter(0, Hp24, 6000.0f, 30);
       }},
      {"hat", "5 wobble",
       [c] {
         return Design("5 wobble", shade(c, 4), 42)
             .level(127)
             .surface(Surface::Hat)
             .amp(0, 46, 0, 35)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Hp12, 6000.0f, 40)
             .lfo(0, LfoShape::Tri, 110)
             .mod(lfo(0), cutoff(0), 45)
             .mod(lfo(0), kAmpPan, 60);
       }},
      {"hat", "6 closed",
       [c] {
         return Design("6 closed", shade(c, 5), 42)
             .level(127)
             .surface(Surface::Hat)
             .amp(0, 28, 0, 20)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Hp24, 9000.0f, 10);
       }},
      {"hat", "7 open",
       [c] {
         return Design("7 open", shade(c, 6), 46)
             .level(127)
             .surface(Surface::Hat)
             .amp(0, 70, 0, 55)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Hp24, 7000.0f, 30)
             .osc(1, Sqr, 40, 0, 40)
             .send(1, 0, 50);
       }},
      {"hat", "8 shaker",
       [c] {
         return Design("8 shaker", shade(c, 7), 70)
             .level(127)
             .surface(Surface::Hat)
             .amp(30, 40, 0, 30)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 6000.0f, 30, 50);
       }},
      {"hat", "9 zap",
       [c] {
         return Design("9 zap", shade(c, 8), 42)
             .level(127)
             .surface(Surface::Hat)
             .amp(0, 36, 0, 25)
             .osc(0, Saw, 36, 0, 20)
             .dry(0, 110)
             .env(0, 0, 16, 0, 10)
             .pitch_env(0, 0, -90)
             .osc(1, White, 0)
             .send(1, 0, 80)
             .filter(0, Hp12, 8000.0f);
       }},
      {"hat", "10 pedal",
       [c] {
         return Design("10 pedal", shade(c, 9), 44)
             .level(127)
             .surface(Surface::Hat)
             .amp(0, 32, 0, 25)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 5000.0f, 50)
             .osc(1, Sqr, 33, 0, 50)
             .send(1, 0, 40);
       }},
  };
}

// Rides and cymbals: long FM tones with a band of noise.
std::vector<FactoryRow> rides() {
  const Rgb c = kRide;
  return {
      {"ride", "1 simple", simple_ride},
      {"ride", "2 quirky",
       [c] {
         return Design("2 quirky", shade(c, 1), 51)
             .level(127)
             .surface(Surface::Pad)
             .amp(0, 100, 0, 90)
             .osc(0, Sin, 31, 0, 60)
             .osc(1, Sin, 44, 70)
             .fm(0, 0, 1, Exp, 90)
             .dry(0, 110)
             .osc(2, White, 0)
             .send(2, 0, 60)
             .filter(0, Hp12, 10000.0f);
       }},
      {"ride", "3 weird",
       [c] {
         return Design("3 weird", shade(c, 2), 51)
             .level(127)
             .surface(Surface::Pad)
             .amp(0, 104, 0, 90)
             .osc(0, Tri, 34, 0, 40)
             .osc(1, Sin, 46, 11)
             .fm(0, 0, 1, Linear, 110)
             .fm(1, 0, 0, Exp, 30)
             .dry(0, 110);
       }},
      {"ride", "4 metal",
       [c] {
         return Design("4 metal", shade(c, 3), 51)
             .level(127)
             .surface(Surface::Pad)
             .amp(0, 108, 0, 95)
             .osc(0, Sqr, 38, 0, 40)
             .osc(1, Sqr, 45, 40, 40)
             .osc(2, Sqr, 50, 10, 40)
             .send(0, 0, 90)
             .send(1, 0, 90)
             .send(2, 0, 90)
             .filter(0, Bp12, 7000.0f, 40);
       }},
      {"ride", "5 wobble",
       [c] {
         return Design("5 wobble", shade(c, 4), 51)
             .level(127)
             .surface(Surface::Pad)
             .amp(0, 106, 0, 90)
             .osc(0, Sin, 36, 0, 60)
             .osc(1, Sin, 43, 30)
             .fm(0, 0, 1, Exp, 80)
             .dry(0, 110)
             .lfo(0, LfoShape::Sin, 90)
             .mod(lfo(0), fm_of(0, 0), 40);
       }},
      {"ride", "6 bell",
       [c] {
         return Design("6 bell", shade(c, 5), 53)
             .level(127)
             .surface(Surface::Pad)
             .amp(0, 100, 0, 90)
             .osc(0, Sin, 36, 0, 50)
             .osc(1, Sin, 55, 0)
             .fm(0, 0, 1, Linear, 50)
             .dry(0, 120)
             .osc(2, Sin, 48, 0, 30)
             .dry(2, 60);
       }},
      {"ride", "7 ping",
       [c] {
         return Design("7 ping", shade(c, 6), 51)
             .level(127)
             .surface(Surface::Pad)
             .amp(0, 90, 0, 80)
             .osc(0, Sin, 43, 0, 70)
             .dry(0, 127)
             .osc(1, Sin, 62)
             .fm(0, 0, 1, Exp, 35);
       }},
      {"ride", "8 wash",
       [c] {
         return Design("8 wash", shade(c, 7), 55)
             .level(127)
             .surface(Surface::Pad)
             .amp(20, 112, 0, 100)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Hp24, 5000.0f, 20)
             .osc(1, Sin, 38, 0, 40)
             .osc(2, Sin, 45, 30)
             .fm(1, 0, 2, Exp, 70)
             .dry(1, 60);
       }},
      {"ride", "9 china",
       [c] {
         return Design("9 china", shade(c, 8), 52)
             .level(127)
             .surface(Surface::Pad)
             .amp(0, 104, 0, 90)
             .osc(0, Saw, 33, 0, 40)
             .osc(1, Sqr, 40, 60, 40)
             .fm(0, 0, 1, Linear, 90)
             .send(0, 0, 127)
             .filter(0, Bp12, 4500.0f, 50, 60);
       }},
      {"ride", "10 sizzle",
       [c] {
         return Design("10 sizzle", shade(c, 9), 59)
             .level(127)
             .surface(Surface::Pad)
             .amp(0, 110, 0, 100)
             .osc(0, Sin, 36, 0, 50)
             .dry(0, 90)
             .osc(1, White, 0)
             .send(1, 0, 110)
             .filter(0, Hp24, 11000.0f, 10)
             .lfo(0, LfoShape::Sh, 127)
             .mod(lfo(0), ModDest::mixer_send(1, 0), -60);
       }},
  };
}

// Glitch: chopped, stepped and broken sounds.
std::vector<FactoryRow> glitches() {
  const Rgb c = kGlitch;
  return {
      {"glitch", "1 slice",
       [c] {
         return Design("1 slice", c, 60)
             .level(127)
             .amp(0, 50, 0, 30)
             .osc(0, Saw, 0, 0, 30)
             .send(0, 0, 127)
             .filter(0, Lp24, 2500.0f, 70, 50)
             .lfo(0, LfoShape::Sqr, 118)
             .mod(lfo(0), ModDest::of(ModDestKind::AmpLevel), -35);
       }},
      {"glitch", "2 stutter",
       [c] {
         return Design("2 stutter", shade(c, 1), 60)
             .level(127)
             .amp(0, 70, 0, 50)
             .osc(0, Sqr, 12, 0, 50)
             .dry(0, 110)
             .lfo(0, LfoShape::Sqr, 105)
             .mod(lfo(0), dry_of(0), -80);
       }},
      {"glitch", "3 burst",
       [c] {
         return Design("3 burst", shade(c, 2), 60)
             .level(127)
             .amp(0, 40, 0, 30)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Lp12, 1500.0f, 90, 60)
             .lfo(0, LfoShape::Sh, 125)
             .mod(lfo(0), cutoff(0), 90);
       }},
      {"glitch", "4 chop",
       [c] {
         return Design("4 chop", shade(c, 3), 60)
             .level(127)
             .amp(0, 62, 0, 40)
             .osc(0, Tri, 7, 0, 40)
             .dry(0, 127)
             .osc(1, Sqr, 19)
             .fm(0, 0, 1, Exp, 80)
             .lfo(0, LfoShape::Sqr, 112)
             .mod(lfo(0), fm_of(0, 0), -80);
       }},
      {"glitch", "5 drop",
       [c] {
         return Design("5 drop", shade(c, 4), 60)
             .level(127)
             .amp(0, 64, 0, 45)
             .osc(0, Sin, 24, 0, 70)
             .dry(0, 127)
             .env(0, 0, 50, 0, 30)
             .pitch_env(0, 0, -127);
       }},
      {"glitch", "6 shatter",
       [c] {
         return Design("6 shatter", shade(c, 5), 60)
             .level(127)
             .amp(0, 56, 0, 40)
             .osc(0, Sqr, 30, 0, 20)
             .osc(1, Sqr, 37, 70)
             .osc(2, Saw, 44, 30)
             .fm(0, 0, 1, Linear, 127)
             .fm(0, 1, 2, Exp, 90)
             .send(0, 0, 127)
             .filter(0, Hp12, 3000.0f, 60)
             .instability(80);
       }},
      {"glitch", "7 reverse",
       [c] {
         return Design("7 reverse", shade(c, 6), 60)
             .level(127)
             .amp(85, 20, 0, 10)
             .osc(0, Saw, 0, 0, 40)
             .send(0, 0, 127)
             .filter(0, Lp24, 800.0f, 40)
             .env(0, 85, 10, 0, 10)
             .mod(env(0), cutoff(0), 80);
       }},
      {"glitch", "8 bit",
       [c] {
         return Design("8 bit", shade(c, 7), 60)
             .level(127)
             .amp(0, 60, 0, 40)
             .osc(0, Sqr, 12, 0, 64)
             .dry(0, 110)
             .lfo(0, LfoShape::Sh, 120)
             .mod(lfo(0), pitch(0), 50);
       }},
      {"glitch", "9 skip",
       [c] {
         return Design("9 skip", shade(c, 8), 60)
             .level(127)
             .amp(0, 66, 0, 45)
             .osc(0, Sin, 5, 0, 80)
             .dry(0, 127)
             .lfo(0, LfoShape::Sg, 116)
             .mod(lfo(0), pitch(0), 70)
             .mod(lfo(0), ModDest::of(ModDestKind::AmpLevel), -30);
       }},
      {"glitch", "10 hash",
       [c] {
         return Design("10 hash", shade(c, 9), 60)
             .level(127)
             .amp(0, 54, 0, 40)
             .osc(0, Pink, 0)
             .osc(1, Saw, 20)
             .fm(1, 0, 0, Linear, 127)
             .send(1, 0, 127)
             .send(0, 0, 80)
             .filter(0, Bp12, 2200.0f, 60, 90);
       }},
  };
}

// Effects: sweeps, drones and tones that move.
std::vector<FactoryRow> effects() {
  const Rgb c = kFx;
  return {
      {"fx", "1 sweep",
       [c] {
         return Design("1 sweep", c, 60)
             .level(127)
             .amp(0, 100, 0, 90)
             .osc(0, White, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 400.0f, 90)
             .env(0, 0, 95, 0, 60)
             .mod(env(0), cutoff(0), 110);
       }},
      {"fx", "2 zap",
       [c] {
         return Design("2 zap", shade(c, 1), 60)
             .level(127)
             .amp(0, 60, 0, 40)
             .osc(0, Sqr, 36, 0, 40)
             .dry(0, 110)
             .env(0, 0, 40, 0, 20)
             .pitch_env(0, 0, -127);
       }},
      {"fx", "3 rise",
       [c] {
         return Design("3 rise", shade(c, 2), 60)
             .level(127)
             .amp(60, 70, 0, 50)
             .osc(0, Saw, -12, 0, 40)
             .send(0, 0, 127)
             .filter(0, Lp24, 600.0f, 70)
             .env(0, 80, 60, 0, 30)
             .mod(env(0), cutoff(0), 100)
             .pitch_env(0, 0, 60);
       }},
      {"fx", "4 impact",
       [c] {
         return Design("4 impact", shade(c, 3), 36)
             .level(127)
             .amp(0, 96, 0, 80)
             .osc(0, Sin, -17, 0, 100)
             .dry(0, 127)
             .env(0, 0, 40, 0, 30)
             .pitch_env(0, 0, 127)
             .osc(1, Pink, 0)
             .send(1, 0, 127)
             .filter(0, Lp24, 900.0f, 30, 100);
       }},
      {"fx", "5 drone",
       [c] {
         return Design("5 drone", shade(c, 4), 48)
             .level(127)
             .voices(1)
             .amp(40, 110, 90, 100)
             .osc(0, Saw, -12, 0, 20)
             .osc(1, Saw, -12, 12, 20)
             .send(0, 0, 110)
             .send(1, 0, 110)
             .filter(0, Lp24, 900.0f, 60)
             .lfo(0, LfoShape::Tri, 40)
             .mod(lfo(0), cutoff(0), 40);
       }},
      {"fx", "6 chord",
       [c] {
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
             .filter(0, Lp12, 2500.0f, 30);
       }},
      {"fx", "7 siren",
       [c] {
         return Design("7 siren", shade(c, 6), 60)
             .level(127)
             .amp(0, 100, 60, 80)
             .osc(0, Tri, 19, 0, 20)
             .dry(0, 120)
             .lfo(0, LfoShape::Tri, 70)
             .mod(lfo(0), pitch(0), 60);
       }},
      {"fx", "8 ufo",
       [c] {
         return Design("8 ufo", shade(c, 7), 60)
             .level(127)
             .amp(0, 100, 50, 80)
             .osc(0, Sin, 12, 0, 60)
             .dry(0, 120)
             .osc(1, Sin, 19)
             .fm(0, 0, 1, Exp, 70)
             .lfo(0, LfoShape::Sin, 100)
             .mod(lfo(0), pitch(0), 40)
             .mod(lfo(0), fm_of(0, 0), 50);
       }},
      {"fx", "9 sub",
       [c] {
         return Design("9 sub", shade(c, 8), 36)
             .level(127)
             .amp(0, 100, 0, 80)
             .osc(0, Sin, -24, 0, 90)
             .dry(0, 127)
             .env(0, 0, 80, 0, 50)
             .pitch_env(0, 0, 30);
       }},
      {"fx", "10 air",
       [c] {
         return Design("10 air", shade(c, 9), 60)
             .level(127)
             .amp(50, 100, 40, 90)
             .osc(0, Pink, 0)
             .send(0, 0, 127)
             .filter(0, Bp12, 3000.0f, 40)
             .lfo(0, LfoShape::Sin, 60)
             .mod(lfo(0), cutoff(0), 50)
             .mod(kRandom, kAmpPan, 40);
       }},
  };
}

}  // namespace

// A plain sine at the pad's note, the starting point of a new sound.
Sound init_sound() {
  return Design("Init", kPalette[0], 48).level(127).osc(0, Sin, 0, 0, 0).dry(0, 127);
}

std::vector<FactoryRow> factory_rows() {
  std::vector<FactoryRow> rows;
  for (auto part : {kicks, snares, percs, toms, hats, rides, glitches, effects}) {
    for (FactoryRow& row : part()) rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace dobrix::factory
