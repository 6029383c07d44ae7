# An optimized build carries the hardening that Debian builds its packages
# with, the flags dpkg-buildflags gives with every hardening feature on: a
# stack protector, fortified C library calls, control-flow protection, format
# strings checked, a read-only relocation table bound at start-up, and a
# position-independent executable. GCC and Clang both take them.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # Qt built to reduce relocations (-Bsymbolic-functions, its own data reached
    # directly) asks every user for -fPIC, not -fPIE: the program must reach
    # Qt's data through the global offset table, since a copy of it in the
    # executable (a copy relocation) would leave Qt and the program with two
    # QCoreApplication::self. Qt's targets add -fPIC to the compile lines, but
    # CMake links a position-independent executable with -fPIE -pie, and with
    # link-time optimization the code is generated at the link, with the
    # link line's -fPIE. So the link line names the model the objects were
    # compiled with; -pie alone makes the executable position-independent.
    list(TRANSFORM CMAKE_CXX_LINK_OPTIONS_PIE REPLACE "^-fPIE$" "-fPIC")
endif()

# Fortified calls need the optimizer, so the flags belong to optimized builds.
set(vivlings_hardening_flags -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat
    -Werror=format-security)
# Control-flow protection exists on x86 only.
check_cxx_compiler_flag(-fcf-protection vivlings_has_cf_protection)
if(vivlings_has_cf_protection)
    list(APPEND vivlings_hardening_flags -fcf-protection)
endif()
set(vivlings_optimized "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_options("$<${vivlings_optimized}:${vivlings_hardening_flags}>")
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    add_link_options("$<${vivlings_optimized}:LINKER:-z,relro,-z,now>")
endif()
