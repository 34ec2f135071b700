/*
 * Runs a thread that parks until woken, then passes latency news and queued values to the sink.
 */
#include "framework/au/param_notifier.h"

#include <system_error>

#include "framework/utils/thread_name.h"

namespace varne::au {

std::unique_ptr<ParamNotifier> ParamNotifier::spawn(void* context, NotifierSink sink) {
  std::unique_ptr<ParamNotifier> notifier(new ParamNotifier(context, sink));
  try {
    // The raw pointer stays valid: the object is on the heap, and its destructor joins the thread
    // before the members go.
    notifier->thread_ = std::thread([n = notifier.get()] { n->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return notifier;
}

ParamNotifier::~ParamNotifier() {
  stop_.exchange(true);
  parker_.unpark();
  if (thread_.joinable()) thread_.join();
}

void ParamNotifier::notify_latency() {
  if (!latency_.exchange(true)) parker_.unpark();
}

void ParamNotifier::run() {
  set_thread_name(kThreadName);
  while (!stop_.load()) {
    drain();
    parked_.store(true);
    // A wake that came since the drain makes this return at once.
    if (!stop_.load()) parker_.park();
    parked_.store(false);
  }
  drain();
}

void ParamNotifier::drain() {
  // The flag is cleared before the call, so a latency change raised during the callback sets it
  // again and is not lost.
  if (latency_.exchange(false) && sink_.latency_changed != nullptr) {
    sink_.latency_changed(context_);
  }
  while (std::optional<Notice> notice = queue_.pop()) {
    if (sink_.set_param != nullptr) sink_.set_param(context_, notice->id, notice->value);
  }
}

}  // namespace varne::au
