# The time of the source, in seconds since 1970, that every date the build
# writes carries: SOURCE_DATE_EPOCH when it is set, else the time of the last
# commit of the checkout, else the release's date. Two builds of one commit
# then agree on every date, wherever and whenever the source was checked out.
# Used when configuring (the resources' dates) and by cpack (the package's).
function(vivlings_source_date out source_dir release_epoch)
    if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
        set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
        return()
    endif()
    set(date "")
    find_program(vivlings_git git)
    if(vivlings_git)
        execute_process(COMMAND ${vivlings_git} -C "${source_dir}" log -1 --format=%ct
            OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE failed ERROR_QUIET)
        if(failed)
            set(date "")
        endif()
    endif()
    if(NOT date MATCHES "^[0-9]+$")
        set(date ${release_epoch})
    endif()
    set(${out} ${date} PARENT_SCOPE)
endfunction()
