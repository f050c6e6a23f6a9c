// The library as an outside client sees it: loaded by file name, every
// export bound by name. Types come from the public header.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Ziva_XDQ.h"
#include "abi/client_loader.h"

namespace client {

inline void *libraryHandle() {
  static void *handle = client_load(ZIVA_LIBRARY_FILE);
  return handle;
}

template <typename Function>
Function *bind(const char *name) {
  void *handle = libraryHandle();
  if (handle == nullptr) {
    ADD_FAILURE() << "cannot load " << ZIVA_LIBRARY_FILE << ": " << client_error();
    return nullptr;
  }
  void *symbol = client_symbol(handle, name);
  if (symbol == nullptr) ADD_FAILURE() << "no export " << name;
  return reinterpret_cast<Function *>(symbol);
}

}  // namespace client

// Binds an export by its name, typed by its declaration in the header.
#define XDQ_BIND(name) (*client::bind<decltype(name)>(#name))
