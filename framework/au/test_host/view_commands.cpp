/*
 * Carries out the two commands that need a running main queue: one collects the events a component
 * sends while programs change, the other shows its editor in a window and saves the picture. Both
 * open the unit through open_initialized and report failures by throwing std::runtime_error. Work
 * that the component posts to the main queue runs only while this thread drains it, so each
 * command spends some time in run_main_queue before it looks at the result.
 */
#include "framework/au/test_host/view_commands.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "framework/au/platform/vau_platform.h"
#include "framework/au/test_host/component.h"
#include "framework/au/test_host/host_unit.h"
#include "framework/ui/save_png.h"

namespace varne::au_host {
namespace {

constexpr double kViewRate = 48000.0;
constexpr std::uint32_t kViewBlock = 512;

// The local component may go out of scope while the unit lives on, because its library was opened
// so that it is never unloaded. If initialize fails, the throw disposes the unit on the way out.
HostUnit open_initialized(const std::filesystem::path& bundle) {
  Fallible<LoadedComponent> component = load_component(bundle);
  if (!component) throw std::runtime_error(component.error());
  Fallible<HostUnit> opened = HostUnit::open(component.value());
  if (!opened) throw std::runtime_error(opened.error());
  HostUnit unit = std::move(opened).value();
  if (vau_status status = unit.initialize(kViewRate, kViewBlock); status != VAU_OK) {
    throw std::runtime_error("Initialize answered " + std::to_string(status));
  }
  return unit;
}

void render_block(HostUnit& unit) {
  std::vector<float> left;
  std::vector<float> right;
  if (vau_status status = unit.render(kViewBlock, left, right); status != VAU_OK) {
    throw std::runtime_error("Render answered " + std::to_string(status));
  }
}

// Runs the main queue for a while, as a host's run loop does.
void run_main_queue(std::chrono::nanoseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  // The body comes before the test, so a duration of zero still drains the queue. The drain after
  // the loop picks up what was posted during the last sleep.
  do {
    vau_main_drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < end);
  vau_main_drain();
}

// The listener can be called on a thread other than the one that prints, so the mutex guards every
// access to the lines.
struct HeardEvents {
  std::mutex mutex;
  std::vector<std::string> lines;
};

// The thread name is that of the caller, which shows where the component's events are delivered
// from. The line is formatted before locking, to hold the mutex only for the append.
void hear_event(void* user, const vau_event* event) {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  char line[96];
  std::snprintf(line, sizeof line, "type=%u id=0x%x thread=%s", event->type, event->id, name);
  auto* heard = static_cast<HeardEvents*>(user);
  std::lock_guard lock(heard->mutex);
  heard->lines.emplace_back(line);
}

// The whole text must be a number: "1.5" passes, "1.5s" leaves a remainder and is refused.
// Infinity and NaN parse as numbers but cannot become a duration, hence the finite test.
double parse_seconds(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0.0) {
    throw std::runtime_error("not a number of seconds: " + text);
  }
  return value;
}

}  // namespace

void command_listen(const std::filesystem::path& bundle, const CommandOptions& options,
                    std::ostream& out) {
  HostUnit unit = open_initialized(bundle);
  render_block(unit);
  HeardEvents heard;
  vau_listener_add(&hear_event, &heard);
  for (const auto& [name, value] : options) {
    if (name != "--program") throw std::runtime_error("unknown option for listen: " + name);
    char* end = nullptr;
    // Base 0 lets the prefix choose the radix: "0x10" is program 16 and "010" is 8. The limit of
    // 127 is the largest MIDI data byte.
    const unsigned long program = std::strtoul(value.c_str(), &end, 0);
    if (value.empty() || *end != '\0' || program > 127) {
      throw std::runtime_error("not a program number: " + value);
    }
    if (vau_status status = vau_unit_midi_event(unit.unit(), 0xC0, static_cast<std::uint32_t>(program), 0, 0);
        status != VAU_OK) {
      throw std::runtime_error("MIDIEvent answered " + std::to_string(status));
    }
    // A block after each change lets the component process it before the next one is sent.
    render_block(unit);
  }
  // The notifier thread tells the host shortly after the block.
  run_main_queue(std::chrono::milliseconds(500));
  vau_listener_remove(&hear_event, &heard);
  // The lock is still taken after the listener is removed, as events were added under it.
  std::lock_guard lock(heard.mutex);
  for (const std::string& line : heard.lines) out << line << '\n';
}

void command_view(const std::filesystem::path& bundle, const CommandOptions& options,
                  std::ostream& out) {
  double seconds = 1.0;
  std::filesystem::path png;
  for (const auto& [name, value] : options) {
    if (name == "--seconds") {
      seconds = parse_seconds(value);
    } else if (name == "--png") {
      png = value;
    } else {
      throw std::runtime_error("unknown option for view: " + name);
    }
  }
  // Options are checked before the bundle is opened, so a bad command line loads nothing.
  if (png.empty()) throw std::runtime_error("view needs --png");

  HostUnit unit = open_initialized(bundle);
  vau_view_info info{};
  std::uint32_t size = sizeof info;
  if (vau_status status = vau_unit_get_property(unit.unit(), VAU_PROP_COCOA_UI, VAU_SCOPE_GLOBAL,
                                                0, &info, &size);
      status != VAU_OK) {
    throw std::runtime_error("CocoaUI answered " + std::to_string(status));
  }
  // The lookup needs the class name's characters, so it has to come before the two references are
  // released.
  const vau_view_class* factory = vau_class_lookup(vcf_string_utf8(info.class_name));
  vcf_release(info.bundle_location);
  vcf_release(info.class_name);
  if (factory == nullptr) throw std::runtime_error("the view factory class is not registered");
  vau_view* view = factory->view_for_unit(unit.unit(), 0.0, 0.0);
  if (view == nullptr) throw std::runtime_error("the view factory made no view");
  const vau_rect frame = vau_view_frame(view);
  out << static_cast<std::uint32_t>(frame.width) << 'x' << static_cast<std::uint32_t>(frame.height)
      << '\n';

  vau_window* window = vau_window_new();
  vau_view_move_to_window(view, window);
  // The view gets its time inside the window before the pixels are read, so it can lay out and
  // draw.
  run_main_queue(std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(seconds)));
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t* rgba = nullptr;
  const bool drawn = vau_window_read_pixels(window, &width, &height, &rgba);
  // The view leaves the window before either is freed. The error for an empty picture waits until
  // after this cleanup, so that path releases both as well.
  vau_view_move_to_window(view, nullptr);
  vau_view_release(view);
  vau_window_free(window);
  if (!drawn) throw std::runtime_error("the window shows nothing");
  // The pixel buffer is a plain allocation with no owner object, so a failing save must free it
  // before the exception goes on. Each pixel takes 4 bytes: a 400 by 300 window gives 480000.
  try {
    save_png(png, std::span<const std::uint8_t>(rgba, std::size_t{width} * height * 4), width,
             height);
  } catch (...) {
    vau_free(rgba);
    throw;
  }
  vau_free(rgba);
}

}  // namespace varne::au_host
