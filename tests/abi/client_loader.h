/* How a client loads the library by file name and binds an export by name:
 * dlopen/dlsym here, LoadLibraryA/GetProcAddress on Windows. For C and C++. */
#ifndef ZIVA_TESTS_CLIENT_LOADER_H
#define ZIVA_TESTS_CLIENT_LOADER_H

#include <stdio.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if defined(_WIN32)
static inline void *client_load(const char *file) { return (void *)LoadLibraryA(file); }
static inline void *client_symbol(void *module, const char *name) {
  return (void *)GetProcAddress((HMODULE)module, name);
}
static inline void client_unload(void *module) { FreeLibrary((HMODULE)module); }
/* The last failure as text; valid until the next call. */
static inline const char *client_error(void) {
  static char text[64];
  snprintf(text, sizeof text, "Windows error %lu", (unsigned long)GetLastError());
  return text;
}
#else
static inline void *client_load(const char *file) { return dlopen(file, RTLD_NOW | RTLD_LOCAL); }
static inline void *client_symbol(void *module, const char *name) { return dlsym(module, name); }
static inline void client_unload(void *module) { dlclose(module); }
static inline const char *client_error(void) {
  const char *text = dlerror();
  return text ? text : "no error";
}
#endif

#endif
