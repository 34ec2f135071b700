#pragma once

#include <pthread.h>

namespace varne {

// A value of each thread's own, kept as thread-specific data rather than thread_local: this code
// also lives in the plug-in library, which hosts load with dlopen, and the leak checker of our
// sanitizer builds misreads such a library's thread_local blocks (it crashed at exit). A thread's
// value is made at its first use and freed when the thread ends. Make one as a function-local
// static: the key is never deleted, since the library is never unloaded, and nothing runs at exit.
template <class T>
class ThreadSlot {
 public:
  ThreadSlot() {
    // Out of keys (over a thousand in the process): every thread shares one value.
    if (pthread_key_create(&key_, [](void* v) { delete static_cast<T*>(v); }) != 0)
      shared_ = new T();
  }
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  T& get() {
    if (shared_) return *shared_;
    auto* value = static_cast<T*>(pthread_getspecific(key_));
    if (!value) {
      value = new T();
      pthread_setspecific(key_, value);
    }
    return *value;
  }

 private:
  pthread_key_t key_{};
  T* shared_ = nullptr;  // never freed, as the slot itself
};

}  // namespace varne
