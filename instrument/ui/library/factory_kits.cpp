#include "instrument/ui/library/factory_kits.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "assets/demo_kits.h"
#include "assets/factory_sounds.h"
#include "instrument/core/wav.h"

namespace dobrix::kits {

namespace {

// The texts are part of the program: one that does not read is a broken build, not a user
// error, and there is nothing sensible to go on with.
[[noreturn]] void broken_build(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The name itself, or a path ending in it after a folder separator of either system.
bool names_sample(std::string_view path, std::string_view name) {
  if (path == name) return true;
  if (path.size() <= name.size() || !path.ends_with(name)) return false;
  const char before = path[path.size() - name.size() - 1];
  return before == '/' || before == '\\';
}

}  // namespace

Patch basics_patch(int k) {
  Patch kit = Patch::initial();
  for (int s = 0; s < kSounds; ++s) {
    // Rows run ten per category, and the first six categories are the pads' own.
    const presets::FactorySound& row = presets::FACTORY_SOUNDS[std::size_t(s * 10 + k)];
    std::optional<Sound> sound = Sound::from_json(row.text);
    if (!sound) broken_build("basics kit");
    sound->note = kit.sounds[std::size_t(s)].note;
    kit.sounds[std::size_t(s)] = std::move(*sound);
  }
  kit.clamp();
  return kit;
}

Patch demo_patch(int k) {
  std::optional<Patch> kit = Patch::from_json(DEMO_TEXTS[std::size_t(k)]);
  if (!kit) broken_build("demo kit");
  fill_factory_samples(*kit);
  return std::move(*kit);
}

bool fill_factory_samples(Patch& patch) {
  bool filled = false;
  for (Sound& sound : patch.sounds) {
    for (Osc& osc : sound.osc) {
      if (!osc.sample || !osc.sample->frames.empty()) continue;
      for (const FactorySample& factory : FACTORY_SAMPLES) {
        if (!names_sample(osc.sample->path, factory.name)) continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(factory.bytes.data());
        std::shared_ptr<const Sample> decoded =
            decode_wav(std::span(bytes, factory.bytes.size()), osc.sample->name, osc.sample->path);
        if (decoded) {
          osc.sample = std::move(decoded);
          filled = true;
        }
        break;
      }
    }
  }
  return filled;
}

}  // namespace dobrix::kits
