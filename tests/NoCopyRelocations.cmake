# Fails when PROGRAM has a copy relocation (R_<machine>_COPY), listing them.
# Usage: cmake -DREADELF=readelf -DPROGRAM=path -P NoCopyRelocations.cmake
execute_process(COMMAND ${READELF} --wide --relocs ${PROGRAM}
    OUTPUT_VARIABLE relocations RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*R_[A-Z0-9_]+_COPY[^\n]*" copies "${relocations}")
if(copies)
    list(JOIN copies "\n" listed)
    message(FATAL_ERROR "${PROGRAM} copies library data into its own:\n${listed}")
endif()
