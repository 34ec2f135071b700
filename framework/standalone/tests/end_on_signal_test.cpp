#include "framework/standalone/end_on_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/exit_process.h"

namespace dobrix::varne_standalone {
namespace {

using namespace std::chrono_literals;

// The user's signal during a start that then fails, or while the window closes: the program ends
// by the signal, as asked, not with the status of the end that happened to come first. The
// closing runs once for both.
TEST(EndOnSignals, AnEndUnderWayAfterASignalStillEndsByTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own: the handlers are new
  for (const int signal : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          end_on_signals();
          const closing_at_exit::Registration step =
              closing_at_exit::add([] { std::this_thread::sleep_for(200ms); });
          raise(signal);
          exit_process(1);
        },
        ::testing::KilledBySignal(signal), "")
        << signal;
  }
}

}  // namespace
}  // namespace dobrix::varne_standalone
