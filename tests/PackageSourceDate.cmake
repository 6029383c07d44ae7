# The date that every file of the package carries, read from the build's
# CPack project config as cpack reads it before it makes the package: the
# packager's SOURCE_DATE_EPOCH when it is set, else the time of the source's
# last commit (the release's date outside a git checkout).
# Usage: cmake -DCONFIG=BUILD/packaging/cpack-project-config.cmake
#            -DSOURCE_DIR=path -DRELEASE_EPOCH=seconds -P PackageSourceDate.cmake

# The date the config leaves in SOURCE_DATE_EPOCH for cpack and the package's
# finishing script, with the environment's SOURCE_DATE_EPOCH as GIVEN (unset
# when empty).
function(package_date out given)
    if(given STREQUAL "")
        unset(ENV{SOURCE_DATE_EPOCH})
    else()
        set(ENV{SOURCE_DATE_EPOCH} ${given})
    endif()
    include(${CONFIG})
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
endfunction()

# A date that no commit of the project has: 2009-02-13.
package_date(date 1234567890)
if(NOT date STREQUAL "1234567890")
    message(FATAL_ERROR "with SOURCE_DATE_EPOCH=1234567890 the package is dated ${date}")
endif()

set(commit_date "")
find_program(GIT git)
if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT commit_date MATCHES "^[0-9]+$")
    set(commit_date ${RELEASE_EPOCH})
endif()
package_date(date "")
if(NOT date STREQUAL commit_date)
    message(FATAL_ERROR "without SOURCE_DATE_EPOCH the package is dated '${date}', "
        "not ${commit_date}, the last commit's time (or the release's date)")
endif()
message(STATUS "the package is dated 1234567890 when SOURCE_DATE_EPOCH says so, "
    "else ${commit_date}")
