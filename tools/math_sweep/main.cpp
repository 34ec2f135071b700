// math_sweep: runs every float input (or every n-th, with --step n) through the engine's
// one-argument elementary functions and reports, per function, the largest error in ulps against
// the C library's double-precision result, how many results are not the correctly rounded one,
// and how many lanes of either four-lane form (SSE2, and AVX2 where the machine has it) differ
// from the scalar form. --flush sets flush-to-zero and
// denormals-are-zero first, as the engine runs.

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "instrument/core/engine_math.h"

namespace {

struct Function {
  const char* name;
  float (*scalar)(float);
  // The SSE2 and the AVX2 lane forms.
  __m128 (*lanes[2])(__m128);
  double (*reference)(double);
  // Inputs beyond this magnitude are counted apart (outside the accurate domain).
  float domain;
};

const Function kFunctions[] = {
    {"exp",
     dobrix::emath::exp,
     {dobrix::emath::sse2::exp, dobrix::emath::avx2::exp},
     [](double x) { return std::exp(x); },
     INFINITY},
    {"exp2",
     dobrix::emath::exp2,
     {dobrix::emath::sse2::exp2, dobrix::emath::avx2::exp2},
     [](double x) { return std::exp2(x); },
     INFINITY},
    {"log",
     dobrix::emath::log,
     {dobrix::emath::sse2::log, dobrix::emath::avx2::log},
     [](double x) { return std::log(x); },
     INFINITY},
    {"log2",
     dobrix::emath::log2,
     {dobrix::emath::sse2::log2, dobrix::emath::avx2::log2},
     [](double x) { return std::log2(x); },
     INFINITY},
    {"log10",
     dobrix::emath::log10,
     {dobrix::emath::sse2::log10, dobrix::emath::avx2::log10},
     [](double x) { return std::log10(x); },
     INFINITY},
    {"sin",
     dobrix::emath::sin,
     {dobrix::emath::sse2::sin, dobrix::emath::avx2::sin},
     [](double x) { return std::sin(x); },
     1.3e7f},
    {"cos",
     dobrix::emath::cos,
     {dobrix::emath::sse2::cos, dobrix::emath::avx2::cos},
     [](double x) { return std::cos(x); },
     1.3e7f},
    {"tan",
     dobrix::emath::tan,
     {dobrix::emath::sse2::tan, dobrix::emath::avx2::tan},
     [](double x) { return std::tan(x); },
     1.3e7f},
    {"tanh",
     dobrix::emath::tanh,
     {dobrix::emath::sse2::tanh, dobrix::emath::avx2::tanh},
     [](double x) { return std::tanh(x); },
     INFINITY},
    {"asin",
     dobrix::emath::asin,
     {dobrix::emath::sse2::asin, dobrix::emath::avx2::asin},
     [](double x) { return std::asin(x); },
     INFINITY},
    {"acos",
     dobrix::emath::acos,
     {dobrix::emath::sse2::acos, dobrix::emath::avx2::acos},
     [](double x) { return std::acos(x); },
     INFINITY},
};

// One result of sincos: the sine (part 0) or the cosine (part 1).
template <int Part>
float sincos_part(float x) {
  float s, c;
  dobrix::emath::sincos(x, s, c);
  return Part == 0 ? s : c;
}
template <int Part, int Form>
__m128 sincos_part(__m128 x) {
  __m128 s, c;
  if (Form == 0) {
    dobrix::emath::sse2::sincos(x, s, c);
  } else {
    dobrix::emath::avx2::sincos(x, s, c);
  }
  return Part == 0 ? s : c;
}
const Function kSincos[] = {
    {"sincos.sin",
     sincos_part<0>,
     {sincos_part<0, 0>, sincos_part<0, 1>},
     [](double x) { return std::sin(x); },
     1.3e7f},
    {"sincos.cos",
     sincos_part<1>,
     {sincos_part<1, 0>, sincos_part<1, 1>},
     [](double x) { return std::cos(x); },
     1.3e7f},
};

struct Tally {
  double max_ulp = 0.0;  // inside the domain
  float worst_input = 0.0f;
  double max_ulp_outside = 0.0;
  uint64_t not_rounded = 0;    // results inside the domain other than the correctly rounded one
  uint64_t wrong_special = 0;  // NaN or infinity where the reference has none, or the reverse
  uint64_t lanes_differ = 0;
  uint64_t count = 0;

  void merge(const Tally& o) {
    if (o.max_ulp > max_ulp) {
      max_ulp = o.max_ulp;
      worst_input = o.worst_input;
    }
    max_ulp_outside = std::max(max_ulp_outside, o.max_ulp_outside);
    not_rounded += o.not_rounded;
    wrong_special += o.wrong_special;
    lanes_differ += o.lanes_differ;
    count += o.count;
  }
};

// The error of `got` in ulps of single precision at the exact value `ref`.
double ulp_error(float got, double ref) {
  const double a = std::fabs(ref);
  int e = a > 0.0 ? std::ilogb(a) : -126;
  e = std::max(e, -126);
  return std::fabs(double(got) - ref) / std::ldexp(1.0, e - 23);
}

void check(const Function& f, float x, float got, const float* lane, bool flush, Tally& t) {
  ++t.count;
  if (std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(lane[0]) ||
      (dobrix::emath::kWideLanes &&
       std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(lane[4])))
    ++t.lanes_differ;
  const double ref = f.reference(double(x));
  const float rounded = float(ref);
  if (std::isnan(rounded) || std::isinf(rounded) || std::isnan(got) || std::isinf(got)) {
    const bool same = (std::isnan(rounded) && std::isnan(got)) || rounded == got;
    if (!same) ++t.wrong_special;
    return;
  }
  const bool inside = std::fabs(x) < f.domain;
  if (inside && std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(rounded)) ++t.not_rounded;
  // Flushed results are zero by design; the rounded reference above is flushed the same way.
  if (flush && std::fabs(ref) < 0x1p-126) return;
  const double err = ulp_error(got, ref);
  if (inside) {
    if (err > t.max_ulp) {
      t.max_ulp = err;
      t.worst_input = x;
    }
  } else {
    t.max_ulp_outside = std::max(t.max_ulp_outside, err);
  }
}

Tally sweep(const Function& f, uint64_t begin, uint64_t end, uint64_t step, bool flush) {
  if (flush) _mm_setcsr(_mm_getcsr() | 0x8040);
  Tally t;
  alignas(16) float in[4], out[8];
  int n = 0;
  for (uint64_t i = begin; i < end; i += step) {
    in[n++] = std::bit_cast<float>(uint32_t(i));
    if (n < 4 && i + step < end) continue;
    for (int j = n; j < 4; ++j) in[j] = in[0];
    _mm_store_ps(out, f.lanes[0](_mm_load_ps(in)));
    if (dobrix::emath::kWideLanes) _mm_store_ps(out + 4, f.lanes[1](_mm_load_ps(in)));
    for (int j = 0; j < n; ++j) check(f, in[j], f.scalar(in[j]), out + j, flush, t);
    n = 0;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t step = 1;
  int threads = 4;
  bool flush = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--step" && i + 1 < argc) {
      step = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--threads" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--flush") {
      flush = true;
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: math_sweep [--step n] [--threads n] [--flush] [--only name]\n");
      return 2;
    }
  }
  if (step == 0) step = 1;
  std::vector<Function> functions(std::begin(kFunctions), std::end(kFunctions));
  functions.insert(functions.end(), std::begin(kSincos), std::end(kSincos));
  std::printf("%-11s %12s %10s %14s %12s %10s %12s\n", "function", "max ulp", "at", "outside ulp",
              "not rounded", "specials", "lanes differ");
  bool ok = true;
  for (const Function& f : functions) {
    if (!only.empty() && only != f.name) continue;
    const uint64_t total = uint64_t(1) << 32;
    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    const uint64_t chunks = 4096;
    std::atomic<uint64_t> next{0};
    for (int k = 0; k < threads; ++k) {
      pool.emplace_back([&, k] {
        for (uint64_t c; (c = next.fetch_add(1)) < chunks;) {
          // Chunks start on multiples of the step so that the sample does not depend on threads.
          uint64_t begin = c * (total / chunks);
          begin += (step - begin % step) % step;
          tallies[std::size_t(k)].merge(sweep(f, begin, (c + 1) * (total / chunks), step, flush));
        }
      });
    }
    for (std::thread& th : pool) th.join();
    Tally all;
    for (const Tally& t : tallies) all.merge(t);
    std::printf("%-11s %12.4f %10.4g %14.4g %12llu %10llu %12llu\n", f.name, all.max_ulp,
                double(all.worst_input), all.max_ulp_outside, (unsigned long long)all.not_rounded,
                (unsigned long long)all.wrong_special, (unsigned long long)all.lanes_differ);
    std::fflush(stdout);
    ok = ok && all.lanes_differ == 0 && all.wrong_special == 0 && all.max_ulp <= 2.0;
  }
  return ok ? 0 : 1;
}
