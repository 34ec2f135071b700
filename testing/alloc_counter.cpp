/*
 * Replaces the global allocation operators with versions that keep running totals per thread, and
 * lets a counter measure a stretch of code as the difference between those totals now and at its
 * start. Counters may be nested on a thread: each saves the counting flag and the peak and puts
 * them back at its end, so they must end in the reverse order of their start, on the thread that
 * made them.
 */
#include "testing/alloc_counter.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// The totals are never reset, which is what lets nested counters share them.
thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_frees = 0;
thread_local bool t_counting = false;
// Bytes held by blocks allocated while counting, less those of blocks freed while counting, and
// the most they have been.
thread_local std::ptrdiff_t t_live = 0;
thread_local std::ptrdiff_t t_peak = 0;

// Returns null on failure; `align` is 0 for the forms that name no alignment.
void* allocate(std::size_t size, std::size_t align) {
  if (t_counting) ++t_allocations;
  // `malloc(0)` may return null, which the throwing forms would take for a failure.
  if (size == 0) size = 1;
  void* p = nullptr;
  if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    // aligned_alloc wants a size that is a multiple of the alignment.
    std::size_t rounded = (size + align - 1) / align * align;
    // 100 bytes aligned to 64 are rounded up to 128.
    p = std::aligned_alloc(align, rounded);
  } else {
    p = std::malloc(size);
  }
  if (p && t_counting) {
    // The usable size may exceed the request; `release` asks for the same figure, so a block takes
    // off what it added.
    t_live += std::ptrdiff_t(malloc_usable_size(p));
    t_peak = std::max(t_peak, t_live);
  }
  return p;
}

void* allocate_or_throw(std::size_t size, std::size_t align) {
  void* p = allocate(size, align);
  if (!p) throw std::bad_alloc();
  return p;
}

void release(void* p) noexcept {
  if (p && t_counting) {
    ++t_frees;
    // The size must be read before the block is freed.
    t_live -= std::ptrdiff_t(malloc_usable_size(p));
  }
  std::free(p);
}

}  // namespace

namespace dobrix::testing {

AllocCounter::AllocCounter()
    : start_(t_allocations),
      start_frees_(t_frees),
      start_live_(t_live),
      outer_peak_(t_peak),
      was_active_(t_counting) {
  t_counting = true;
  // The peak restarts from the present level. With 200 live and an outer peak of 500, an inner
  // rise to 350 leaves the outer peak at 500 afterwards, and a rise to 900 raises it to 900.
  t_peak = t_live;
}

// An enclosing counter still sees the peaks reached inside this one.
AllocCounter::~AllocCounter() {
  t_counting = was_active_;
  t_peak = std::max(t_peak, outer_peak_);
}

std::size_t AllocCounter::count() const { return t_allocations - start_; }

std::size_t AllocCounter::frees() const { return t_frees - start_frees_; }

std::ptrdiff_t AllocCounter::live_bytes() const { return t_live - start_live_; }

std::ptrdiff_t AllocCounter::peak_bytes() const { return t_peak - start_live_; }

}  // namespace dobrix::testing

// Every replaceable form, so that no allocation or free slips past the count.
void* operator new(std::size_t n) { return allocate_or_throw(n, 0); }
void* operator new[](std::size_t n) { return allocate_or_throw(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) {
  return allocate_or_throw(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return allocate_or_throw(n, std::size_t(a));
}
// The nothrow forms hand the null on to the caller instead of throwing.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, std::size_t(a));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size passed in is not needed, as `release` asks the allocator.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
// Memory from `aligned_alloc` also goes back through `std::free`, so the aligned forms need no
// path of their own.
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
