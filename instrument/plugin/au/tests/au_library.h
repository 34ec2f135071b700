#pragma once

// Opens the built plug-in library (its test build) as a host does. Registration and the factory
// preset list are made once per process, so each test (one process under ctest) opens it once,
// after pointing DOBRIX_E2E_HOME at a fresh folder: the library keeps its own support folder
// there from its load on, and the test host started by a test inherits it. HOME points there too,
// for the user preset folder.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/au/au_abi.h"
#include "testing/remove_when_tests_end.h"

namespace dobrix::au_test {

// A fresh home for the whole process, made before the library is opened and removed when the
// tests end.
inline std::filesystem::path fresh_home() {
  static const std::filesystem::path home = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("dobrix-au-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    ::setenv("DOBRIX_E2E_HOME", path.c_str(), 1);
    ::setenv("HOME", path.c_str(), 1);
    dobrix::testing::remove_when_tests_end(path);
    return path;
  }();
  return home;
}

// Opens the library at `path` (never closed: its registration lives as long as the process).
inline void* open_library(const std::string& path = DOBRIX_AU_LIBRARY) {
  fresh_home();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) ADD_FAILURE() << ::dlerror();
  return handle;
}

template <class T>
T symbol(void* handle, const char* name) {
  void* address = ::dlsym(handle, name);
  if (address == nullptr) ADD_FAILURE() << "missing " << name;
  return reinterpret_cast<T>(address);
}

// The published records of an opened library.
struct Published {
  const AuComponentDescriptor* descriptor;
  const AuCallbacks* callbacks;
  const AuParamDescriptor* params;
  std::uint32_t num_params;
};

inline Published published(void* handle) {
  return Published{*symbol<const AuComponentDescriptor**>(handle, "g_descriptor"),
                   *symbol<const AuCallbacks**>(handle, "g_callbacks"),
                   *symbol<const AuParamDescriptor**>(handle, "g_param_descriptors"),
                   *symbol<std::uint32_t*>(handle, "g_num_params")};
}

}  // namespace dobrix::au_test
