#pragma once

#include <exception>
#include <functional>
#include <string>

namespace varne {

class HostedUi;

// Makes `call` on the hosted user interface (whose calls hold its lock) and catches what it
// throws: the lock is released and stays usable, and the exception comes back (null when the
// call returned).
std::exception_ptr catch_ui_panic(HostedUi& ui, const std::function<void(HostedUi&)>& call);

// The text of a failure: an exception's message or a thrown string, else "unknown panic".
std::string panic_message(const std::exception_ptr& failure);

}  // namespace varne
