# The Debian architecture a package of this build is for. CPack names the
# machine that builds it (dpkg --print-architecture), which is right only when
# the program is built for that machine; a cross build's package is for the
# compiler's target, which dpkg-architecture names from the compiler's GNU
# type (aarch64-linux-gnu: arm64). A packager's own
# CPACK_DEBIAN_PACKAGE_ARCHITECTURE wins.
if(NOT CMAKE_CROSSCOMPILING OR DEFINED CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    return()
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE vivlings_target_type OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
if(failed OR NOT vivlings_target_type)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -dumpmachine does not name the compiler's target")
endif()
# dpkg-architecture compares the type with what CC builds for, and warns
# unless CC is the cross compiler.
execute_process(COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_CXX_COMPILER}
        dpkg-architecture --host-type ${vivlings_target_type} --query DEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed OR NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "dpkg-architecture (dpkg-dev) names no Debian architecture for "
        "${vivlings_target_type}: ${errors}")
endif()
message(STATUS "The Debian package is for ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} (${vivlings_target_type})")
