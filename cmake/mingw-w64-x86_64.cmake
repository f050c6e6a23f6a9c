# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (scripts/build-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIVA_MINGW_TRIPLET x86_64-w64-mingw32)
# The POSIX thread model: GoogleTest needs std::mutex, which GCC 12's win32
# model lacks.
set(CMAKE_C_COMPILER ${ZIVA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIVA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIVA_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot and from the folders the
# caller adds (the FreeType and libdmtx built from source); programs run here.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZIVA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing of the compiler's own runtime (libgcc, libstdc++, winpthread) may
# be needed beside the binaries: only Windows' own DLLs.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
