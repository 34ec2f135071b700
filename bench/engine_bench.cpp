// Times the whole engine through its public interface on fixed performances and prints, per
// scenario, the real-time factor, the cost per active voice-sample, the voice counts, the worst
// block and a checksum of the output.
//
//   engine_bench [--scenario full|busy|heavy|light|sweep|all] [--seconds S]
//                [--blocks 1,64,256,8192] [--vs-reference] [--help]

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/engine_scenarios.h"
#include "framework/core/denormal_guard.h"

namespace {

using namespace dobrix;
using namespace dobrix::bench;

// CPU time of the calling thread in seconds, so time spent preempted or in other threads does not
// count. Only the difference between two readings means anything.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The result of one run. The ratios below return 0 instead of dividing by zero when nothing was
// rendered or timed.
struct Figures {
  double audio = 0.0;
  double cpu = 0.0;
  uint64_t voice_samples = 0;
  std::size_t peak_voices = 0;
  double worst_block = 0.0;  // CPU time over the block's own duration
  double worst_at = 0.0;     // where that block began, in seconds
  uint64_t sum = 0;

  // Seconds of audio per second of CPU, so higher is faster: 10 s rendered in 0.5 s gives 20.
  double rtf() const { return cpu > 0.0 ? audio / cpu : 0.0; }
  double ns_per_voice_sample() const {
    return voice_samples ? cpu * 1e9 / double(voice_samples) : 0.0;
  }
  // Voice-samples divided by the frames rendered: at 48000 Hz, 960000 of them over 10 s make 2.0
  // voices.
  double mean_voices() const {
    return audio > 0.0 ? double(voice_samples) / (audio * double(kRate)) : 0.0;
  }
};

// Plays the scenario on a new engine, so no voices or counts carry over from an earlier run and
// two runs can be compared by checksum. The callback is called before and after each render call
// and gathers the times.
Figures run(const Scenario& sc, std::size_t block, bool reference) {
  varne::DenormalGuard ftz;
  auto e = std::make_unique<Engine>(kRate);
  e->reference_path = reference;
  Figures f;
  // The render calls of one host block are summed: a block split at events is still one block
  // for the host.
  double start = 0.0;
  double in_block = 0.0;
  // Frames rendered so far, from which the callback tells where a host block ends.
  std::size_t pos = 0;
  // Only the render calls count: the bench's own buffers and events are not the engine's work.
  const Played p = play(*e, sc, block, [&](bool before, std::size_t len) {
    const double now = thread_seconds();
    if (before) {
      start = now;
      return;
    }
    in_block += now - start;
    f.cpu += now - start;
    pos += len;
    // A host block ends at a multiple of its size or at the end of the scenario, where it may be
    // shorter. With 1000 frames in blocks of 256 the last one has 1000 % 256 = 232 frames, and its
    // load is taken over those. This relies on render calls stopping at block boundaries.
    if (pos % block == 0 || pos == sc.frames) {
      const std::size_t frames = pos % block == 0 ? block : pos % block;
      // 1.0 means the block took as long to render as it lasts. At 48000 Hz 256 frames last 5.33
      // ms, so 1.6 ms of CPU time gives 0.3.
      const double load = in_block * double(kRate) / double(frames);
      if (load > f.worst_block) {
        f.worst_block = load;
        f.worst_at = double(pos - frames) / double(kRate);
      }
      in_block = 0.0;
    }
  });
  f.audio = double(sc.frames) / double(kRate);
  // The engine was made for this run, so its running total belongs to this run alone.
  f.voice_samples = e->stats().voice_samples;
  f.peak_voices = p.peak_voices;
  f.sum = checksum(p);
  return f;
}

// The column widths here must stay the same as those in print_row.
void print_header(bool vs) {
  std::printf("%-8s %9s %8s %6s %5s %7s %16s%s\n", "scenario", "ns/vs", "rtf", "mean", "peak",
              "worst", "checksum", vs ? "  ref ns/vs  ref rtf  speed-up  outputs" : "");
}

void print_row(const char* name, const Figures& f, const Figures* ref) {
  std::printf("%-8s %9.1f %8.2f %6.1f %5zu %7.3f %016llx", name, f.ns_per_voice_sample(), f.rtf(),
              f.mean_voices(), f.peak_voices, f.worst_block,
              static_cast<unsigned long long>(f.sum));
  // Both runs render the same audio, so the ratio of their CPU times is the speed-up: 3 s against
  // 1.5 s prints 2.00x.
  if (ref)
    std::printf("  %9.1f %8.2f %8.2fx  %s", ref->ns_per_voice_sample(), ref->rtf(),
                ref->cpu / f.cpu, f.sum == ref->sum ? "equal" : "DIFFER");
  std::printf("\n");
}

// Renders one scenario the optimised way, and with `vs` the reference way too; false when the
// checksums differ.
bool scenario(const Scenario& sc, bool vs) {
  // 256 frames is the block size that the usage text states for the worst-block column.
  const Figures fast = run(sc, 256, false);
  if (!vs) {
    print_row(sc.name.c_str(), fast, nullptr);
    return true;
  }
  const Figures ref = run(sc, 256, true);
  print_row(sc.name.c_str(), fast, &ref);
  return fast.sum == ref.sum;
}

// Runs one scenario per wave, filter kind and drive setting. Without `vs` there is nothing to
// compare, so the result is true.
bool sweep(double seconds, bool vs) {
  // Indexed by the number that is cast to Wave below, so the names must follow the enum's order. A
  // name too few would leave a null pointer for printf. The same holds for the filter kinds.
  static const char* const kWaveNames[kWaves] = {"sin",  "sqr", "saw", "tri", "white",
                                                 "pink", "wav", "phy", "phx"};
  static const char* const kKindNames[kFilterKinds] = {"lp24", "lp12", "hp24", "hp12",
                                                       "bp12", "nc12", "lpac", "lpob",
                                                       "lpms", "lppg", "cmb+", "cmb-"};
  bool ok = true;
  std::printf("sweep: ns per voice-sample%s (rows wave, columns filter kind / drive)\n",
              vs ? ", optimised/reference" : "");
  std::printf("%-6s", "");
  for (int k = 0; k < kFilterKinds; ++k)
    for (int d = 0; d < 2; ++d) std::printf(" %5s/%c", kKindNames[k], d ? 'D' : '-');
  std::printf("\n");
  for (int w = 0; w < kWaves; ++w) {
    std::printf("%-6s", kWaveNames[w]);
    for (int k = 0; k < kFilterKinds; ++k) {
      for (int d = 0; d < 2; ++d) {
        const Scenario sc = sweep_cell(Wave(w), FilterKind(k), d != 0, seconds);
        const Figures fast = run(sc, 256, false);
        if (vs) {
          const Figures ref = run(sc, 256, true);
          // Stays false after the first mismatch, while the remaining cells are still rendered and
          // printed.
          ok = ok && fast.sum == ref.sum;
          std::printf(" %3.0f/%3.0f%c", fast.ns_per_voice_sample(), ref.ns_per_voice_sample(),
                      fast.sum == ref.sum ? ' ' : '!');
        } else {
          std::printf(" %7.1f", fast.ns_per_voice_sample());
        }
      }
    }
    std::printf("\n");
  }
  if (vs) std::printf("sweep    checksums %s\n", ok ? "equal" : "DIFFER");
  return ok;
}

// Reads numbers up to the first thing that is not one: "1,0,64x" gives 1 and 64. Zeros are dropped
// because run takes the position modulo the block size.
std::vector<std::size_t> parse_list(const char* s) {
  std::vector<std::size_t> out;
  while (*s) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s, &end, 10);
    if (end == s) break;
    if (v > 0) out.push_back(v);
    s = *end == ',' ? end + 1 : end;
  }
  return out;
}

constexpr const char* kUsage =
    "usage: engine_bench [--scenario full|busy|heavy|light|sweep|all] [--seconds S]\n"
    "                    [--blocks N,N,...] [--vs-reference] [--help]\n"
    "\n"
    "  --scenario      which performance to time; all (the default) gives one row each to full,\n"
    "                  busy, heavy and light; sweep gives a grid of waves by filter kinds\n"
    "  --seconds S     length of each performance (default: each one's own)\n"
    "  --blocks LIST   no timing: renders every scenario, and the unstable kit, in host blocks\n"
    "                  of each size both ways and compares the checksums (default 2 s each)\n"
    "  --vs-reference  also renders on the reference path and adds its figures and the ratio\n"
    "\n"
    "Columns: ns per active voice-sample, real-time factor, mean and peak active voices, the\n"
    "worst host block of 256 frames (CPU time over its duration) and a checksum of the output.\n"
    "Exit status 1 when any checksums differ.\n";

// Status 2 keeps a wrong command line apart from 1, which means differing checksums.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The scenarios of `--scenario all`, each at its own length unless `seconds` is given.
std::vector<Scenario> scenarios(const std::string& which, double seconds) {
  auto len = [&](double own) { return seconds > 0.0 ? seconds : own; };
  std::vector<Scenario> out;
  if (which == "all" || which == "full") out.push_back(full_scenario(len(10.0)));
  if (which == "all" || which == "busy") out.push_back(busy_scenario(len(20.0)));
  if (which == "all" || which == "heavy") out.push_back(heavy_scenario(len(3.0)));
  if (which == "all" || which == "light") out.push_back(light_scenario(len(10.0)));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string which = "all";
  double seconds = 0.0;  // 0: each scenario's own length
  std::vector<std::size_t> blocks;
  bool vs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      // Help that was asked for goes to stdout with status 0, unlike usage().
      return 0;
    } else if (a == "--scenario" && i + 1 < argc) {
      which = argv[++i];
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--blocks" && i + 1 < argc) {
      blocks = parse_list(argv[++i]);
      // An option without its value falls through to the last branch, and a list without a usable
      // size ends up here.
      if (blocks.empty()) return usage();
    } else if (a == "--vs-reference") {
      vs = true;
    } else {
      return usage();
    }
  }
  if (which != "all" && which != "full" && which != "busy" && which != "heavy" &&
      which != "light" && which != "sweep")
    return usage();

  // A block list takes over the whole run: both paths are rendered whether or not --vs-reference
  // was given, and no timings are printed.
  if (!blocks.empty()) {
    const double len = seconds > 0.0 ? seconds : 2.0;
    std::vector<Scenario> all = scenarios(which, len);
    // The unstable kit is rendered only here, as the timed scenarios do not include it.
    if (which == "all") all.push_back(unstable_scenario(len));
    bool ok = true;
    for (const Scenario& sc : all) {
      for (std::size_t b : blocks) {
        const Figures fast = run(sc, b, false);
        const Figures ref = run(sc, b, true);
        const bool same = fast.sum == ref.sum;
        // Both runs are done before the results are combined, so a mismatch does not stop the
        // remaining sizes and scenarios.
        ok = ok && same;
        std::printf("%-8s block %5zu  optimised %016llx  reference %016llx  %s\n", sc.name.c_str(),
                    b, static_cast<unsigned long long>(fast.sum),
                    static_cast<unsigned long long>(ref.sum), same ? "equal" : "DIFFER");
      }
    }
    return ok ? 0 : 1;
  }

  bool ok = true;
  if (which == "sweep") return sweep(seconds > 0.0 ? seconds : 1.0, vs) ? 0 : 1;
  print_header(vs);
  // The call stands before `&& ok` so that each scenario still runs and prints its row after an
  // earlier mismatch.
  for (const Scenario& sc : scenarios(which, seconds)) ok = scenario(sc, vs) && ok;
  return ok ? 0 : 1;
}
