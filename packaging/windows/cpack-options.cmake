# Read by cpack for each package it makes: the zip holds one folder, named as
# the zip is; the installer takes the files themselves.
if(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
