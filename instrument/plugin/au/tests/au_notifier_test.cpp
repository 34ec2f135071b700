/*
 * Checks how parameter changes made by a program change travel to host listeners. The test renders
 * one block, waits for the notifier thread to fall asleep, sends the program change and renders
 * again, then collects what notifier_listen stored in a NotifierEar. The ear is shared by the
 * notifier thread and the test thread, so its mutex guards the list. The last part calls the
 * exported host functions directly and checks which event they give.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instrument/plugin/au/tests/au_open_unit.h"

namespace dobrix::au_test {
namespace {

// One listener event as the host heard it, with the hearing thread's name and, for a value
// change, the parameter's value read back at once.
struct NotifierEvent {
  std::uint32_t type;
  std::uint32_t id;
  std::uint32_t scope;
  std::uint32_t element;
  std::string thread;
  float value;
};

// The test thread polls count() while the notifier thread appends, so both sides take the mutex
// around the vector.
struct NotifierEar {
  std::mutex mutex;
  std::vector<NotifierEvent> heard;

  std::size_t count() {
    std::lock_guard lock(mutex);
    return heard.size();
  }
};

void notifier_listen(void* user, const vau_event* event) {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  // Stays 0 for events that are not value changes, because there is no parameter to read for them.
  float value = 0.0f;
  if (event->type == VAU_EVENT_PARAMETER_VALUE) {
    vau_unit_get_parameter(event->unit, event->id, VAU_SCOPE_GLOBAL, 0, &value);
  }
  auto* ear = static_cast<NotifierEar*>(user);
  std::lock_guard lock(ear->mutex);
  ear->heard.push_back({event->type, event->id, event->scope, event->element, name, value});
}

// The state letter of this process's thread named `name` in /proc ('S' while it sleeps); 0 when
// there is none or several.
char thread_state(const std::string& name) {
  char state = 0;
  int found = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      const std::string task = std::string("/proc/self/task/") + entry->d_name;
      std::string comm;
      std::getline(std::ifstream(task + "/comm"), comm);
      if (comm != name) continue;
      std::string stat;
      std::getline(std::ifstream(task + "/stat"), stat);
      // The name in parentheses may itself hold spaces or a ')', so the search runs from the end.
      // In "12 (a b) S" the last ')' is at 7 and the state letter two further on, at 9.
      std::size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size()) state = stat[close + 2];
      ++found;
    }
    closedir(tasks);
  }
  return found == 1 ? state : 0;
}

class AuNotifier : public OpenUnitTest {};

TEST_F(AuNotifier, AProgramChangeReachesTheHostFromTheNotifierThread) {
  initialize();
  ASSERT_EQ(render(), VAU_OK);
  // After an empty block the notifier sleeps.
  char state = 0;
  // Waits at most 2000 sleeps of one millisecond. The sleeping state must be seen before the
  // program change, because the count of 256 below depends on the queue filling before the thread
  // wakes.
  for (int i = 0; i < 2000 && state != 'S'; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Linux keeps at most 15 characters of a thread name, and this string has exactly 15.
    state = thread_state("varne-au-param-");
  }
  EXPECT_EQ(state, 'S');

  NotifierEar ear;
  vau_listener_add(&notifier_listen, &ear);
  ASSERT_EQ(vau_unit_midi_event(unit_, 0xC0, 3, 0, 0), VAU_OK);
  ASSERT_EQ(render(), VAU_OK);
  for (int i = 0; i < 5000 && ear.count() < 256; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The queue held 256 before the thread woke; the rest of the kit's changes were dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Published lib = published(handle_);
  {
    // The lock must end with this block: notifier_listen takes the same mutex when the latency
    // event arrives further down.
    std::lock_guard lock(ear.mutex);
    ASSERT_EQ(ear.heard.size(), 256u);
    for (std::size_t i = 0; i < ear.heard.size(); ++i) {
      const NotifierEvent& e = ear.heard[i];
      EXPECT_EQ(e.type, 0u) << i;
      EXPECT_EQ(e.id, lib.params[i].id) << i;
      EXPECT_EQ(e.thread, "varne-au-param-") << i;
      float now = 0.0f;
      vau_unit_get_parameter(unit_, e.id, VAU_SCOPE_GLOBAL, 0, &now);
      // The value read inside the callback must already be the final one, so a host that reads
      // back at once sees no stale value.
      EXPECT_EQ(e.value, now) << i;
    }
    ear.heard.clear();
  }

  auto latency_changed = symbol<void (*)(void*)>(handle_, "varne_au_v2_host_latency_changed");
  auto set_param = symbol<void (*)(void*, std::uint32_t, float)>(handle_,
                                                                 "varne_au_v2_host_set_param");
  latency_changed(context());
  int unknown = 0;
  latency_changed(&unknown);
  set_param(&unknown, lib.params[0].id, 1.0f);
  vau_listener_remove(&notifier_listen, &ear);
  // Three calls were made, but only the one with the instance's own context leads to an event.
  ASSERT_EQ(ear.heard.size(), 1u) << "an unknown context gives nothing";
  const NotifierEvent& e = ear.heard[0];
  EXPECT_EQ(e.type, 3u);
  EXPECT_EQ(e.id, 12u);
  EXPECT_EQ(e.scope, 0u);
  EXPECT_EQ(e.element, 0u);
}

}  // namespace
}  // namespace dobrix::au_test
