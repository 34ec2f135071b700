// Renders every factory sound, the init sound and every pad of the basics and demo kits through
// the engine and prints what it measures, one row each, then each kit struck whole and a summary
// per category.
//
// Usage: factory_report [--only TEXT]... [--wav DIR] [--png FILE] [--factory DIR] [--jobs N]
//   --only TEXT  keeps the rows whose label ("kick 7 punch", "demo kit 3 2 snare") holds TEXT
//   --wav DIR    writes each row's hit (velocity 100, a 100 ms note) as a mono WAV file
//   --png FILE   writes a contact sheet of the rows: waveform and spectrogram of each hit
//   --factory DIR  takes the init and factory sounds from the files factory_gen wrote into DIR

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "instrument/core/wav.h"
#include "tools/factory_report/sheet.h"
#include "tools/factory_report/table.h"

namespace {

using namespace dobrix;
using namespace dobrix::report;

// An empty path means its output or source was not asked for; main tests these paths with empty()
// instead of keeping separate flags.
struct Options {
  std::vector<std::string> only;
  std::filesystem::path wav_dir;
  std::filesystem::path png;
  std::filesystem::path factory;
  // hardware_concurrency may return 0 when the count is unknown, so at least one job is kept.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

// Options come strictly in pairs, a flag and then its value. A flag in last place, known or not,
// fails before its name is looked at. Repeating --only adds another text, while repeating one of
// the others replaces its value.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--only") {
      o.only.emplace_back(v);
    } else if (a == "--wav") {
      o.wav_dir = v;
    } else if (a == "--png") {
      o.png = v;
    } else if (a == "--factory") {
      o.factory = v;
    } else if (a == "--jobs") {
      // atoi gives 0 for text that is not a number. Clamping before the cast also keeps -1 from
      // becoming a huge unsigned count.
      o.jobs = unsigned(std::max(1, std::atoi(v)));
    } else {
      return false;
    }
  }
  return true;
}

// One matching text is enough, so several --only options widen the choice. The match is a
// case-sensitive substring: "kick 1" also keeps "kick 10".
bool wanted(const Options& o, const std::string& label) {
  if (o.only.empty()) return true;
  return std::any_of(o.only.begin(), o.only.end(),
                     [&](const std::string& t) { return label.find(t) != std::string::npos; });
}

// Turns "kick 7 punch" into "kick-7-punch.wav". Labels that differ only in spaces or punctuation
// would share one name, and the later row would overwrite the earlier. The cast matters because
// isalnum is undefined for negative char values.
std::string file_name(const std::string& label) {
  std::string out;
  for (char c : label) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return out + ".wav";
}

bool write_wav(const std::filesystem::path& path, const StereoTake& take) {
  std::vector<float> mid = mid_of(take);
  // Trailing silence is left out.
  while (!mid.empty() && mid.back() == 0.0f) mid.pop_back();
  const Sample sample("hit", "", kRate, std::move(mid));
  const std::vector<uint8_t> bytes = encode_wav(sample);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A path that cannot be opened leaves the stream failed, which comes back here as false.
  return bool(out);
}

void print_header() {
  std::printf(
      "%-28s %6s %6s %6s %6s %5s %5s %6s %4s | %6s %6s %6s | %6s %6s %6s | %6s\n", "sound",
      "peak", "rms", "decay", "centr", "low%", "dc%", "pitch", "p%", "pk40", "dec40", "cen40",
      "pk127", "dec127", "cen127", "short");
}

// The columns must stay in step with print_header, which uses the same widths. Shares are stored
// as fractions and printed as percentages, so a low_share of 0.25 shows as 25.0.
void print_row(const Row& r) {
  const Measures& m = r.normal;
  std::printf(
      "%-28s %6.1f %6.1f %6.3f %6.0f %5.1f %5.2f %6.0f %4.0f | %6.1f %6.3f %6.0f | %6.1f %6.3f "
      "%6.0f | %6.1f\n",
      r.subject.label().c_str(), m.peak_db, m.rms_db, m.decay_s, m.centroid_hz,
      100.0f * m.low_share, 100.0f * m.dc_share, m.pitch_hz, 100.0f * m.pitch_share,
      r.soft.peak_db, r.soft.decay_s, r.soft.centroid_hz, r.hard.peak_db, r.hard.decay_s,
      r.hard.centroid_hz, r.short_db);
}

// Takes its own copy, so sorting leaves the caller's vector as it was. The vector must not be
// empty, or the even branch reads outside it. An even count averages the middle two: {8, 1, 4, 2}
// gives 3.
float median(std::vector<float> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

// The map would list the groups alphabetically, so a second list records the order in which they
// first appear. The map holds pointers into rows, which must not be resized while they are in use.
void print_summary(const std::vector<Row>& rows) {
  std::map<std::string, std::vector<const Row*>> groups;
  std::vector<std::string> order;
  for (const Row& r : rows) {
    if (!groups.count(r.subject.group)) order.push_back(r.subject.group);
    groups[r.subject.group].push_back(&r);
  }
  std::printf("\n%-18s %4s | %21s | %23s | %23s\n", "group", "n", "rms dB: median (range)",
              "decay s: median (range)", "centroid Hz: median (range)");
  for (const std::string& g : order) {
    std::vector<float> rms, decay, centroid;
    for (const Row* r : groups[g]) {
      rms.push_back(r->normal.rms_db);
      decay.push_back(r->normal.decay_s);
      centroid.push_back(r->normal.centroid_hz);
    }
    // The iterators point into the vectors and are read in the printf below. That works because
    // median sorts a copy, and because a group exists only once it has a row, so none is end().
    const auto [rlo, rhi] = std::minmax_element(rms.begin(), rms.end());
    const auto [dlo, dhi] = std::minmax_element(decay.begin(), decay.end());
    const auto [clo, chi] = std::minmax_element(centroid.begin(), centroid.end());
    std::printf("%-18s %4zu | %5.1f (%5.1f..%5.1f) | %5.3f (%5.3f..%5.3f) | %5.0f (%5.0f..%5.0f)\n",
                g.c_str(), rms.size(), median(rms), *rlo, *rhi, median(decay), *dlo, *dhi,
                median(centroid), *clo, *chi);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: factory_report [--only TEXT]... [--wav DIR] [--png FILE] [--factory DIR] "
                 "[--jobs N]\n");
    // Exit code 2 marks a bad command line, 1 a file that could not be written.
    return 2;
  }
  std::vector<Subject> subjects;
  for (Subject& s : report::subjects(o.factory))
    if (wanted(o, s.label())) subjects.push_back(std::move(s));
  // Audio is needed after measuring only for the WAV files and the sheet, so measure_row is told
  // whether to keep it.
  const bool keep = !o.wav_dir.empty() || !o.png.empty();
  // Sized before the jobs start, so each job writes only its own element and nothing reallocates
  // under another. Rows also stay in the order of the subjects, whichever job ends first.
  std::vector<Row> rows(subjects.size());
  run_parallel(rows.size(), o.jobs, [&](std::size_t i) { rows[i] = measure_row(subjects[i], keep); });

  std::vector<std::pair<std::string, Patch>> kits;
  // The --only texts filter kits too, here against the kit's name rather than a pad's label.
  for (auto& k : built_in_kits())
    if (wanted(o, k.first)) kits.push_back(std::move(k));
  std::vector<KitRow> kit_rows(kits.size());
  run_parallel(kits.size(), o.jobs,
               [&](std::size_t i) { kit_rows[i] = measure_kit(kits[i].first, kits[i].second); });

  std::printf("velocity 100 and a 100 ms note unless marked; levels dBFS, times s, rms and "
              "centroid of the first 200 and 100 ms; short: a 30 ms note against a held one, dB\n");
  print_header();
  for (const Row& r : rows) print_row(r);
  if (!kit_rows.empty())
    std::printf("\n%-28s %s\n", "kit", "all six pads at once, peak dBFS: velocity 100, 127");
  for (const KitRow& k : kit_rows)
    std::printf("%-28s %6.1f %6.1f\n", k.name.c_str(), k.together_peak_db, k.together_hard_db);
  if (!rows.empty()) print_summary(rows);

  bool ok = true;
  if (!o.wav_dir.empty()) {
    // With an error code the call does not throw. A directory that could not be made shows up
    // below as failed writes.
    std::error_code ec;
    std::filesystem::create_directories(o.wav_dir, ec);
    // The write stands left of && so that it still runs after an earlier failure; the other way
    // round, one bad file would skip the rest.
    for (const Row& r : rows) ok = write_wav(o.wav_dir / file_name(r.subject.label()), r.take) && ok;
  }
  // Written even if a WAV file failed, for the same reason.
  if (!o.png.empty()) ok = write_sheet(o.png, rows) && ok;
  if (!ok) std::fprintf(stderr, "factory_report: could not write every file\n");
  return ok ? 0 : 1;
}
