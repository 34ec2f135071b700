#pragma once

#include <string>
#include <utility>
#include <variant>

namespace varne {

// A value, or the one line of text that says why there is none: failures are reported to the
// user as text, so the reason is carried as it will be printed.
template <typename T>
class Fallible {
 public:
  Fallible(T value) : v_(std::in_place_index<0>, std::move(value)) {}

  static Fallible failure(std::string reason) {
    return Fallible(std::in_place_index<1>, std::move(reason));
  }

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const std::string& error() const { return std::get<1>(v_); }

 private:
  template <std::size_t I>
  Fallible(std::in_place_index_t<I> tag, auto&& x) : v_(tag, std::forward<decltype(x)>(x)) {}

  std::variant<T, std::string> v_;
};

}  // namespace varne
