/*
 * Checks the two 128-entry lookup tables and the choice of the support directory. The table tests
 * compare the end rows and a few inner rows with known values, then let threads race on the first
 * use. The directory tests pass pairs of home paths straight to support_dir_from, then set and
 * clear the override that support_dir reads.
 */
#include "instrument/core/tables.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "instrument/core/support_dir.h"

namespace dobrix {
namespace {

TEST(Lut, EndpointsAndTellingRows) {
  EXPECT_EQ(rate_hz_lut()[0], 0.05f);
  EXPECT_EQ(rate_hz_lut()[127], 50.0f);
  EXPECT_EQ(adsr_seconds_lut()[0], 0.001f);
  EXPECT_EQ(adsr_seconds_lut()[127], 8.0f);
  // Both tables rise geometrically: row 1 is 0.05 × 1000^(1/127) = 0.0527949 and 0.001 ×
  // 8000^(1/127) = 0.00107333.
  struct Row {
    int i;
    float rate, seconds;
  };
  const std::vector<Row> rows = {
      {1, 0.0527949f, 0.00107333f}, {32, 0.28502f, 0.00962622f}, {64, 1.62473f, 0.0926641f},
      {96, 9.26161f, 0.892005f},    {126, 47.3531f, 7.45344f},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(rate_hz_lut()[std::size_t(r.i)], r.rate, r.rate * 1e-5f) << r.i;
    EXPECT_NEAR(adsr_seconds_lut()[std::size_t(r.i)], r.seconds, r.seconds * 1e-5f) << r.i;
  }
}

// Each test runs in its own process under CTest, so this is the tables' first use.
TEST(Lut, ThreadsRacingOnFirstUseSeeOneTable) {
  constexpr int kThreads = 8;
  std::array<Table128, kThreads> rates{}, times{};
  std::array<const Table128*, kThreads> addresses{};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. Each thread writes only its own
    // element of the arrays, so the results need no lock.
    threads.emplace_back([&, t] {
      addresses[std::size_t(t)] = &rate_hz_lut();
      rates[std::size_t(t)] = rate_hz_lut();
      times[std::size_t(t)] = adsr_seconds_lut();
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(addresses[std::size_t(t)], addresses[0]);
    EXPECT_EQ(rates[std::size_t(t)], rates[0]);
    EXPECT_EQ(times[std::size_t(t)], times[0]);
  }
}

TEST(SupportDir, FromHomes) {
  using S = std::optional<std::string>;
  // An absolute account home wins; an absent, empty or relative one falls back to env, which must
  // be absolute too, or there is no directory.
  struct Case {
    S account, env;
    std::optional<std::string> expected;
  };
  const std::string tail = "/Library/Application Support/dobrix";
  const std::vector<Case> cases = {
      {{}, {}, {}},
      {{}, "/h", "/h" + tail},
      {"/acct", "/h", "/acct" + tail},
      {"", "/h", "/h" + tail},
      {"rel", "/h", "/h" + tail},
      {"rel", {}, {}},
      {{}, "", {}},
      {{}, "rel", {}},
  };
  for (const Case& c : cases) {
    auto got = support_dir_from(c.account, c.env);
    std::optional<std::string> text;
    if (got) text = got->string();
    EXPECT_EQ(text, c.expected) << c.account.value_or("<none>") << " / "
                                << c.env.value_or("<none>");
  }
}

TEST(SupportDir, TestOverride) {
  set_home_override_for_tests("/tmp/dobrix-home");
  EXPECT_EQ(support_dir(),
            std::filesystem::path("/tmp/dobrix-home/Library/Application Support/dobrix"));
  // The override outlives the call, so it is cleared here. The real home may be missing, hence the
  // check below.
  set_home_override_for_tests(std::nullopt);
  auto real = support_dir();
  if (real) {
    EXPECT_TRUE(real->is_absolute());
  }
}

}  // namespace
}  // namespace dobrix
