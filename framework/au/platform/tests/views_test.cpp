// View classes, counted views with their class behaviour, windows and weak handles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/au/platform/vau_platform.h"

namespace {

// The properties of the test's view class.
struct ProbeViewProps {
  int moves;
  bool had_window;
  // Points to a log owned by the test, which must outlive the view because the dealloc function
  // writes to it.
  std::vector<std::string>* log;
};

// Calls the base function because `vau_view_set_frame_size` would lead back into this one without
// end.
void probe_frame_size(vau_view* view, double width, double height) {
  auto* props = static_cast<ProbeViewProps*>(vau_view_props(view));
  props->log->push_back("size");
  // Keeps its own size whatever is asked, as an editor container does.
  (void)width;
  (void)height;
  vau_view_base_set_frame_size(view, 300, 200);
}

// Runs once the window has changed, so it sees the new window, or null after the view has left.
void probe_moved(vau_view* view) {
  auto* props = static_cast<ProbeViewProps*>(vau_view_props(view));
  ++props->moves;
  props->had_window = vau_view_window(view) != nullptr;
}

// The properties can still be read at this point, as the log pointer is taken from them.
void probe_dealloc(vau_view* view) {
  static_cast<ProbeViewProps*>(vau_view_props(view))->log->push_back("dealloc");
}

const vau_view_vtable kProbeViewClass = {probe_frame_size, probe_moved, probe_dealloc};

TEST(AuPlatViews, ClassBehaviourWindowsAndWeakHandles) {
  std::vector<std::string> log;
  // The last argument is the number of bytes to reserve for the view's properties.
  vau_view* view = vau_view_new(&kProbeViewClass, vau_rect{0, 0, 10, 10}, sizeof(ProbeViewProps));
  auto* props = static_cast<ProbeViewProps*>(vau_view_props(view));
  EXPECT_EQ(props->moves, 0);
  // Has to be set before the first resize, because `probe_frame_size` writes through this pointer.
  props->log = &log;

  vau_view_set_frame_size(view, 100, 100);
  EXPECT_EQ(vau_view_frame(view).width, 300);
  EXPECT_EQ(vau_view_frame(view).height, 200);

  vau_window* window = vau_window_new();
  vau_view_move_to_window(view, window);
  EXPECT_TRUE(props->had_window);
  vau_view_move_to_window(view, nullptr);
  EXPECT_FALSE(props->had_window);
  // Entering the window and leaving it each count as a move.
  EXPECT_EQ(props->moves, 2);
  vau_window_free(window);

  vau_weak* weak = vau_weak_new(view);
  // A successful load returns a new strong reference, which raises the count from 1 to 2 and needs
  // its own release; the weak handle itself adds none.
  vau_view* strong = vau_weak_load(weak);
  EXPECT_EQ(strong, view);
  EXPECT_EQ(vau_view_retain_count(view), 2);
  vau_view_release(strong);
  vau_view_release(view);
  // The two releases took the count from 2 to 0, so the view is gone while the handle remains
  // valid and loads null.
  EXPECT_EQ(vau_weak_load(weak), nullptr);
  vau_weak_free(weak);
  EXPECT_EQ(log, (std::vector<std::string>{"size", "dealloc"}));

  // A view without a class keeps the base behaviour.
  vau_view* plain = vau_view_new(nullptr, vau_rect{1, 2, 3, 4}, 0);
  vau_view_set_frame_size(plain, 30, 40);
  EXPECT_EQ(vau_view_frame(plain).x, 1);
  EXPECT_EQ(vau_view_frame(plain).height, 40);
  // The opposite order to the one above: here the weak handle is freed while its view is still
  // alive.
  vau_weak* outlives = vau_weak_new(plain);
  vau_weak_free(outlives);
  vau_view_release(plain);
}

vau_view* first_view(vau_unit, double, double) { return vau_view_new(nullptr, {}, 0); }
vau_view* second_view(vau_unit, double, double) { return nullptr; }

TEST(AuPlatViews, TheFirstClassOfANameWins) {
  const vau_view_class first{0, first_view};
  const vau_view_class second{1, second_view};
  EXPECT_TRUE(vau_class_register("AuPlatViewsProbe", &first));
  // A name that is taken is refused and its class is kept, as the version 0 found below confirms.
  EXPECT_FALSE(vau_class_register("AuPlatViewsProbe", &second));
  const vau_view_class* found = vau_class_lookup("AuPlatViewsProbe");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->interface_version, 0u);
  vau_view* view = found->view_for_unit(nullptr, 10, 10);
  EXPECT_NE(view, nullptr);
  // The view made by the class function belongs to the caller, which must release it.
  vau_view_release(view);
  EXPECT_EQ(vau_class_lookup("AuPlatViewsNone"), nullptr);
}

}  // namespace

namespace {

// A backing that draws one 2 × 1 picture and logs its disposal.
struct ProbeBacking {
  std::vector<std::string> log;
};

// The pixels come from `vau_alloc` because the caller frees them with `vau_free`. The size is 2 ×
// 1 pixels at 4 bytes each, 8 in all.
bool probe_backing_read(void* context, uint32_t* width, uint32_t* height, uint8_t** rgba) {
  static_cast<ProbeBacking*>(context)->log.push_back("read");
  *width = 2;
  *height = 1;
  *rgba = static_cast<uint8_t*>(vau_alloc(8));
  for (int i = 0; i < 8; ++i) (*rgba)[i] = static_cast<uint8_t>(i);
  return true;
}

void probe_backing_dispose(void* context) {
  static_cast<ProbeBacking*>(context)->log.push_back("dispose");
}

TEST(AuPlatViews, AWindowsBackingDrawsItsPictureAndGoesWithIt) {
  ProbeBacking first;
  ProbeBacking second;
  vau_window* window = vau_window_new();
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* rgba = nullptr;
  EXPECT_FALSE(vau_window_read_pixels(window, &width, &height, &rgba)) << "no backing yet";
  EXPECT_EQ(vau_window_get_backing(window), nullptr);

  // The context points to a local object, which must outlive the window because the dispose
  // function still writes to it.
  const vau_window_backing a{&first, &probe_backing_read, &probe_backing_dispose};
  vau_window_set_backing(window, &a);
  ASSERT_TRUE(vau_window_read_pixels(window, &width, &height, &rgba));
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(height, 1u);
  EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  vau_free(rgba);

  const vau_window_backing b{&second, &probe_backing_read, &probe_backing_dispose};
  vau_window_set_backing(window, &b);  // replaces: the first is disposed
  EXPECT_EQ(vau_window_get_backing(window)->context, &second);
  // Freeing the window disposes the backing it holds at that moment, which is the second one.
  vau_window_free(window);
  // The first backing was disposed once, when it was replaced, and not again with the window.
  EXPECT_EQ(first.log, (std::vector<std::string>{"read", "dispose"}));
  // No pixels were read after the replacement, so the second backing logs only its disposal.
  EXPECT_EQ(second.log, (std::vector<std::string>{"dispose"}));
}

}  // namespace
