#pragma once

#include <deque>
#include <utility>

#include "framework/utils/poison_mutex.h"
#include "instrument/ui/files/file_outcome.h"

namespace dobrix {

// The editor's inbox of file outcomes: one first-in first-out queue, without a bound, under its
// own lock. The editor and every worker it starts hold a handle on it (std::shared_ptr), so a
// worker that finishes after the editor closed still has somewhere to post. A holder that fails
// while holding the lock leaves it broken: the queue may be half-changed, so nobody gets it again.
struct FileMailbox {
  varne::PoisonMutex<std::deque<FileOutcome>> outcomes;

  // Appends at the back; dropped when the lock is broken.
  void publish(FileOutcome outcome) {
    if (auto queue = outcomes.lock()) queue->push_back(std::move(outcome));
  }
};

}  // namespace dobrix
