#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace dobrix::varne_standalone::testing {

// A JACK client name of the running test's own: two build trees may test at once on one machine,
// and tests of one tree run in parallel. The process id comes first, as it alone keeps the name
// unique; the test's name follows for the server's listings, cut to what a JACK name may hold
// (a longer name is refused, and process ids run to seven digits on some systems). libjack
// refuses names of more than 63 characters, though jack_client_name_size() answers 65.
inline std::string jack_client_name() {
  constexpr std::size_t kMost = 63;
  std::string name = "varne-standalone-" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  if (name.size() > kMost) name.resize(kMost);
  return name;
}

}  // namespace dobrix::varne_standalone::testing
