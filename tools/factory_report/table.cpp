#include "tools/factory_report/table.h"

#include <array>
#include <atomic>
#include <fstream>
#include <malloc.h>
#include <iterator>
#include <optional>
#include <thread>

#include "assets/factory_sounds.h"
#include "instrument/ui/library/factory_kits.h"

namespace dobrix::report {

namespace {

// A factory sound alone on the built-in kit's first pad, as the preset browser loads it.
std::optional<Subject> lone(std::string group, std::string name, std::string_view text) {
  Subject s{std::move(group), std::move(name), Patch::initial(), 0};
  std::optional<Sound> sound = Sound::from_json(text);
  if (!sound) return std::nullopt;
  sound->note = s.kit.sounds[0].note;
  s.kit.sounds[0] = *sound;
  return s;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<Subject> factory_subjects() {
  std::vector<Subject> out;
  for (const presets::FactorySound& f : presets::FACTORY_SOUNDS)
    if (auto s = lone(std::string(f.category), std::string(f.name), f.text))
      out.push_back(std::move(*s));
  return out;
}

std::vector<std::pair<std::string, Patch>> built_in_kits() {
  std::vector<std::pair<std::string, Patch>> kits;
  for (int k = 0; k < kits::kBasicsKits; ++k)
    kits.emplace_back("basics " + std::string(kits::BASICS_NAMES[std::size_t(k)]),
                      kits::basics_patch(k));
  for (int k = 0; k < kits::kDemoKits; ++k)
    kits.emplace_back("demo " + std::string(kits::DEMO_NAMES[std::size_t(k)]),
                      kits::demo_patch(k));
  return kits;
}

std::vector<Subject> subjects(const std::filesystem::path& folder) {
  std::vector<Subject> out;
  if (folder.empty()) {
    if (auto s = lone("init", "Init", presets::INIT_SOUND)) out.push_back(std::move(*s));
    for (Subject& s : factory_subjects()) out.push_back(std::move(s));
  } else {
    if (auto text = read_text(folder / "factory/init.json"))
      if (auto s = lone("init", "Init", *text)) out.push_back(std::move(*s));
    // Files are numbered within their category, as factory_gen writes them.
    std::string category;
    int n = 0;
    for (const presets::FactorySound& f : presets::FACTORY_SOUNDS) {
      n = f.category == category ? n + 1 : 1;
      category = f.category;
      const std::string file = "factory/" + category + "-" + std::to_string(n) + ".json";
      if (auto text = read_text(folder / file))
        if (auto s = lone(category, std::string(f.name), *text)) out.push_back(std::move(*s));
    }
  }
  for (auto& [name, kit] : built_in_kits()) {
    for (int p = 0; p < kSounds; ++p) {
      out.push_back({name, std::to_string(p + 1) + " " + std::string(kit.sounds[std::size_t(p)].name.as_str()),
                     kit, p});
    }
  }
  return out;
}

Row measure_row(const Subject& subject, bool keep_take, bool held) {
  const std::array<int, 1> pad{subject.pad};
  Row row;
  row.subject = subject;
  StereoTake take = render(subject.kit, pad, kVelocity, kNote, kSeconds);
  row.normal = measure(take);
  row.soft = measure(render(subject.kit, pad, kSoft, kNote, kSeconds));
  row.hard = measure(render(subject.kit, pad, kHard, kNote, kSeconds));
  if (held)
    row.short_db = take_rms_db(render(subject.kit, pad, kVelocity, kShortNote, kSeconds)) -
                   take_rms_db(render(subject.kit, pad, kVelocity, -1.0, kSeconds));
  if (keep_take) row.take = std::move(take);
  return row;
}

KitRow measure_kit(const std::string& name, const Patch& kit) {
  const std::array<int, kSounds> pads{0, 1, 2, 3, 4, 5};
  return {name, measure(render(kit, pads, kVelocity, kNote, kSeconds)).peak_db,
          measure(render(kit, pads, kHard, kNote, kSeconds)).peak_db};
}

void run_parallel(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& job) {
  // Every render builds an engine of several megabytes. Left to itself the allocator hands the
  // memory back after each one and the next faults it in again, which serialises the threads on
  // the kernel; keeping it makes the threads independent.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 26);
  // From the end: the effects, the longest renders, come last in every list and start first.
  std::atomic<std::size_t> left{count};
  auto work = [&] {
    for (std::size_t n = left--; n > 0 && n <= count; n = left--) job(n - 1);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < std::max(threads, 1u); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace dobrix::report
