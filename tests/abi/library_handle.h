// The library as an outside client sees it: loaded by file name with dlopen,
// every export bound by name. Types come from the public header.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "Ziva_XDQ.h"

namespace client {

inline void *libraryHandle() {
  static void *handle = dlopen(ZIVA_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <typename Function>
Function *bind(const char *name) {
  void *handle = libraryHandle();
  if (handle == nullptr) {
    ADD_FAILURE() << "cannot load " << ZIVA_LIBRARY_FILE << ": " << dlerror();
    return nullptr;
  }
  void *symbol = dlsym(handle, name);
  if (symbol == nullptr) ADD_FAILURE() << "no export " << name;
  return reinterpret_cast<Function *>(symbol);
}

}  // namespace client

// Binds an export by its name, typed by its declaration in the header.
#define XDQ_BIND(name) (*client::bind<decltype(name)>(#name))
