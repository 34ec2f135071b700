/*
 * Turns what the hosted interface throws into a value that can be handed on and later read as
 * text.
 */
#include "framework/ui/ui_failure.h"

#include "framework/ui/editor_ui.h"

namespace varne {

std::exception_ptr catch_ui_panic(HostedUi& ui, const std::function<void(HostedUi&)>& call) {
  try {
    call(ui);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::string panic_message(const std::exception_ptr& failure) {
  try {
    // `failure` must not be null, since rethrowing a null pointer is undefined; catch_ui_panic
    // returns null on success.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    return text != nullptr ? text : "unknown panic";
  } catch (...) {
  }
  return "unknown panic";
}

}  // namespace varne
