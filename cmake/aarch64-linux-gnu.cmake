# Builds for 64-bit Arm Linux (Debian's arm64: Raspberry Pi OS, Arm boards
# and laptops) on an amd64 Debian with arm64 as a second architecture:
# Debian's cross compiler, the arm64 development packages through multiarch,
# and the machine's own Qt tools (moc, uic, rcc), which run here.
# tools/ensure-packages --arm64 installs all of it.
#
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
#
# The programs built run here under qemu-user: CMake and CTest start them
# through the emulator, which finds the arm64 dynamic loader and libraries in
# the machine's own multiarch folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries and their CMake packages live in the multiarch folders
# of the machine itself, found through the compiler's library architecture;
# programs come from the machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads the arm64 .pc files alone, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

find_program(VIVLINGS_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(VIVLINGS_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VIVLINGS_QEMU_AARCH64} -L /)
endif()
