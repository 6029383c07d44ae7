# The same source computes the same bits on every processor: GCC and Clang
# may otherwise fuse a product and the sum it is added to into one
# multiply-add, rounded once, where the processor has one (64-bit Arm always,
# x86 from Haswell on when built for it). A luminance or a scaled pixel
# position then differs from the amd64 program's in its last bit, and a
# comparison on a tie goes the other way. Each product is rounded before
# it is added, as the source reads. A packager's own -ffp-contract wins.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()
set(vivlings_given_flags "${CMAKE_CXX_FLAGS}")
foreach(config Debug Release RelWithDebInfo MinSizeRel)
    string(TOUPPER ${config} upper)
    string(APPEND vivlings_given_flags " ${CMAKE_CXX_FLAGS_${upper}}")
endforeach()
if(NOT vivlings_given_flags MATCHES "-ffp-contract=")
    add_compile_options(-ffp-contract=off)
endif()
