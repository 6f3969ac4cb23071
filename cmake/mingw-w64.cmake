# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads, for std::thread).
# FINDLARK_WINDOWS_DEPS names the folder that scripts/windows-deps.sh filled with ICU,
# OpenSSL and GoogleTest built for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
if(DEFINED ENV{FINDLARK_WINDOWS_DEPS})
  set(FINDLARK_WINDOWS_DEPS $ENV{FINDLARK_WINDOWS_DEPS} CACHE PATH "ICU, OpenSSL, libxml2 and GoogleTest for Windows" FORCE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${FINDLARK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs carry the compiler's runtime, so they run from a bare folder (or zip).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests run the .exe files under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
