/*
 * Sets up desktop OpenGL through EGL with no surface behind it, so drawing must target framebuffer
 * objects. Creation runs display, API binding, context and make-current in that order, and the
 * first step that fails ends it with its reason.
 */
#include "framework/ui/offscreen_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace varne {

std::unique_ptr<OffscreenGl> OffscreenGl::create(std::string* error) {
  auto fail = [error](const char* why) {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_display == nullptr) return fail("EGL has no platform displays");
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    return fail("no surfaceless EGL display");
  }
  // The bound API is per thread and starts as OpenGL ES, so this must come before eglCreateContext
  // for a desktop context.
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL has no desktop OpenGL");
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  // Without a surface no config is needed (EGL_KHR_no_config_context).
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return fail("no OpenGL 3.3 core context");
  // The object owns the context from here, so a failed make_current below destroys it on return.
  std::unique_ptr<OffscreenGl> gl(new OffscreenGl);
  gl->display_ = display;
  gl->context_ = context;
  if (!gl->make_current()) return fail("the OpenGL context cannot be made current");
  return gl;
}

OffscreenGl::~OffscreenGl() {
  // EGL puts off destroying a context that is still current. Another context current on this
  // thread is left alone.
  if (eglGetCurrentContext() == context_) release();
  eglDestroyContext(display_, context_);
}

bool OffscreenGl::make_current() const {
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

void OffscreenGl::release() const {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace varne
