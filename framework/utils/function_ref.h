#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace varne {

template <class Signature>
class FnRef;

// A non-owning reference to a callable. The audio thread hands callbacks around per block, and a
// std::function could allocate to hold them; this only stores two pointers. The callable must
// outlive the reference. A default-made reference holds nothing.
template <class R, class... Args>
class FnRef<R(Args...)> {
 public:
  FnRef() = default;

  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FnRef> && std::is_invocable_r_v<R, F&, Args...>)
      FnRef(F&& f)
  noexcept  // NOLINT(google-explicit-constructor): stands in for the callable
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Args... args) -> R {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(object),
                             std::forward<Args>(args)...);
        }) {}

  explicit operator bool() const { return call_ != nullptr; }

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_ = nullptr;
  R (*call_)(void*, Args...) = nullptr;
};

}  // namespace varne
