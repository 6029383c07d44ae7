# Cross builds for 64-bit Windows with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64-posix): the ones with POSIX threads, which std::thread
# and Qt need. Used for the Windows Qt and GoogleTest that tests/windows/make-qt
# makes and for the program itself, which is then given
#   -DCMAKE_FIND_ROOT_PATH="QT_PREFIX;GTEST_PREFIX"
# so that find_package finds the Windows builds and never the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(vivlings_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${vivlings_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vivlings_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${vivlings_mingw}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${vivlings_mingw})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
# Programs run here (Qt's host tools among them) are the host's; libraries,
# headers and CMake packages are the target's alone.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
