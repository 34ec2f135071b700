#include "framework/ui/pass_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

namespace varne {

std::size_t events_for_one_pass(std::span<const UiEvent> events) {
  // The state each key and button was last given in this batch.
  std::array<std::optional<bool>, 5> buttons{};
  std::array<std::optional<bool>, kUiKeyCount> keys{};
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::optional<bool>* seen = nullptr;
    bool pressed = false;
    if (const auto* b = std::get_if<PointerButton>(&events[i])) {
      if (b->button >= 0 && b->button < 5) seen = &buttons[static_cast<std::size_t>(b->button)];
      pressed = b->pressed;
    } else if (const auto* k = std::get_if<KeyEvent>(&events[i])) {
      seen = &keys[static_cast<std::size_t>(key_index(k->key))];
      pressed = k->pressed;
    } else if (std::holds_alternative<FocusLost>(events[i])) {
      return i + 1;
    }
    if (seen == nullptr) continue;
    if (seen->has_value() && **seen != pressed) return i;
    *seen = pressed;
  }
  return events.size();
}

FileBytes PathDrop::bytes() const {
  auto failure = [](int code) { return FileBytes{{}, std::string(std::strerror(code))}; };
  // Non-blocking, so that a dropped FIFO or device cannot hang the editor.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failure(errno);
  if (S_ISDIR(st.st_mode)) return failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return FileBytes{{}, std::string("not a regular file")};
  FileBytes result;
  try {
    std::vector<std::uint8_t>& bytes = result.bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
      if (used == bytes.size()) bytes.resize(bytes.size() * 2);
      ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (n < 0) {
        if (errno == EINTR) continue;
        return failure(errno);
      }
      if (n == 0) break;
      used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
  } catch (const std::bad_alloc&) {
    return failure(ENOMEM);
  }
  return result;
}

}  // namespace varne
