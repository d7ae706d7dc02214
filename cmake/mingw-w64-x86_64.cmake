# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX thread model);
# the tests run under Wine. CF_WINDOWS_DEPS names the prefix tools/windows_deps fills.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

set(CF_WINDOWS_DEPS "" CACHE PATH "Prefix of the Windows builds of the libraries")
# The prefix tools/windows_qt fills, for the window; its code generators are the host's.
set(CF_WINDOWS_QT "" CACHE PATH "Prefix of the Windows build of Qt")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CF_WINDOWS_DEPS} ${CF_WINDOWS_QT})
if(CF_WINDOWS_QT)
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable with everything inside: no mingw runtime DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CF_WINE "" CACHE FILEPATH "Wine, to run the Windows executables")
if(CF_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CF_WINE})
endif()
