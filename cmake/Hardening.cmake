# An optimized build (Release, RelWithDebInfo, MinSizeRel) carries the
# hardening that Debian 13 ("trixie") builds its packages with, the flags its
# dpkg-buildflags (1.22) gives with every hardening feature on: a strong stack
# protector, stack clash protection, fortified C library calls (level 2),
# control-flow protection (-fcf-protection on x86, -mbranch-protection=standard
# on 64-bit Arm), format strings checked, and a read-only relocation table
# bound at start-up. The executable is position-independent in every build.
#
# The flags a packager gives win. Each of those flags is added only where the
# flags given to CMake (CMAKE_CXX_FLAGS from CXXFLAGS, CMAKE_EXE_LINKER_FLAGS
# from LDFLAGS, and the configuration's own) hold none of its kind, so that a
# fortify level, a stack protector or a relocation mode chosen by the packager
# is neither lowered nor redefined; nor is a fortify level that the compiler
# sets by itself. A build of type None, the one Debian's debhelper asks for,
# or Debug, gets none of them: it builds with exactly the flags given.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # Qt built to reduce relocations (-Bsymbolic-functions, its own data reached
    # directly) asks every user for -fPIC, not -fPIE: the program must reach
    # Qt's data through the global offset table, since a copy of it in the
    # executable (a copy relocation) would leave Qt and the program with two
    # QCoreApplication::self. Such a Qt's targets add -fPIC to the compile
    # lines, but CMake links a position-independent executable with -fPIE
    # -pie, and with link-time optimization the code is generated at the
    # link, with the link line's -fPIE. So the program is compiled and linked
    # with -fPIC whatever Qt asks, and -pie alone makes it position-
    # independent: no object of it copies a library's data, on a Qt built
    # either way, with a sanitizer's runtime linked in or without.
    list(TRANSFORM CMAKE_CXX_COMPILE_OPTIONS_PIE REPLACE "^-fPIE$" "-fPIC")
    list(TRANSFORM CMAKE_CXX_LINK_OPTIONS_PIE REPLACE "^-fPIE$" "-fPIC")
endif()

# Whether the compiler defines _FORTIFY_SOURCE by itself when it optimizes, as
# Ubuntu's GCC does: then the level is the compiler's, and stays.
set(CMAKE_REQUIRED_FLAGS -O2)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#ifdef _FORTIFY_SOURCE
#error the compiler fortifies by itself
#endif
int main() { return 0; }
]] vivlings_compiler_leaves_fortify_unset)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_QUIET)

check_cxx_compiler_flag(-fstack-clash-protection vivlings_has_stack_clash_protection)
check_cxx_compiler_flag(-fcf-protection vivlings_has_cf_protection)
check_cxx_compiler_flag(-mbranch-protection=standard vivlings_has_branch_protection)

# Appends to the list OUT the FLAGS unless GIVEN (the flags given, as one
# string) matches KIND, a regular expression for every flag of their kind.
function(vivlings_unless_given out given kind)
    if(NOT given MATCHES "${kind}")
        list(APPEND ${out} ${ARGN})
        set(${out} ${${out}} PARENT_SCOPE)
    endif()
endfunction()

# The linker's own words in a flags string: -Wl,-z,now and -Xlinker -z
# -Xlinker now both read "-z now".
function(vivlings_linker_words out flags)
    string(REGEX REPLACE "(^| )-Xlinker +" "\\1" flags "${flags}")
    string(REGEX REPLACE "(^| )(-Wl|LINKER:)," "\\1" flags "${flags}")
    string(REPLACE "," " " flags "${flags}")
    string(REGEX REPLACE "(^| )-z +" "\\1-z" flags "${flags}")
    set(${out} " ${flags} " PARENT_SCOPE)
endfunction()

foreach(config Release RelWithDebInfo MinSizeRel)
    string(TOUPPER ${config} upper)
    set(given " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}} ")
    set(compile_flags)
    vivlings_unless_given(compile_flags "${given}" " -f(no-)?stack-protector" -fstack-protector-strong)
    # MinGW-w64's GCC takes -fstack-clash-protection but crashes compiling
    # with it; Windows probes every stack page of a large frame by itself.
    if(vivlings_has_stack_clash_protection AND NOT WIN32)
        vivlings_unless_given(compile_flags "${given}" " -f(no-)?stack-clash-protection"
            -fstack-clash-protection)
    endif()
    if(vivlings_compiler_leaves_fortify_unset)
        # -D, -U and -Wp,-D alike.
        vivlings_unless_given(compile_flags "${given}" "_FORTIFY_SOURCE" -D_FORTIFY_SOURCE=2)
    endif()
    if(vivlings_has_cf_protection)
        vivlings_unless_given(compile_flags "${given}" " -f(no-)?cf-protection" -fcf-protection)
    elseif(vivlings_has_branch_protection)
        vivlings_unless_given(compile_flags "${given}" " -mbranch-protection="
            -mbranch-protection=standard)
    endif()
    vivlings_unless_given(compile_flags "${given}" " -W(no-)?format[ =]" -Wformat)
    vivlings_unless_given(compile_flags "${given}" "format-security" -Werror=format-security)
    add_compile_options("$<$<CONFIG:${config}>:${compile_flags}>")

    if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
        vivlings_linker_words(linker_given
            "${given} ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${upper}}")
        set(link_flags)
        vivlings_unless_given(link_flags "${linker_given}" " -z(no)?relro " LINKER:-z,relro)
        vivlings_unless_given(link_flags "${linker_given}" " -z(now|lazy) " LINKER:-z,now)
        add_link_options("$<$<CONFIG:${config}>:${link_flags}>")
    endif()
    if(WIN32)
        # Windows' address space layout randomization, with 64-bit addresses,
        # and data execution prevention, marked in the executable; and the
        # stack protector's runtime (libssp), which MinGW-w64 links only when
        # the link line asks for a protector too.
        vivlings_linker_words(linker_given
            "${given} ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${upper}}")
        set(link_flags)
        vivlings_unless_given(link_flags "${linker_given}" " --(disable-)?dynamicbase "
            LINKER:--dynamicbase)
        vivlings_unless_given(link_flags "${linker_given}" " --(disable-)?nxcompat " LINKER:--nxcompat)
        vivlings_unless_given(link_flags "${linker_given}" " --(disable-)?high-entropy-va "
            LINKER:--high-entropy-va)
        if(-fstack-protector-strong IN_LIST compile_flags)
            list(APPEND link_flags -fstack-protector-strong)
        endif()
        add_link_options("$<$<CONFIG:${config}>:${link_flags}>")
    endif()
endforeach()
