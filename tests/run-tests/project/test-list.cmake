# Read by CTest with the test list, each time it runs: with the plan "breaks"
# in PLAN_DIR/test-list, the first reading fails, as a test list made at test
# time (gtest_discover_tests' PRE_TEST mode) fails when its discovery does.
# CTest then ends with a failure, having run no test and written no list of
# failed tests; it reads the list again as it should the next time.
if(DEFINED ENV{PLAN_DIR} AND EXISTS "$ENV{PLAN_DIR}/test-list")
    file(STRINGS "$ENV{PLAN_DIR}/test-list" plan)
    if(plan STREQUAL "breaks" AND NOT EXISTS "$ENV{PLAN_DIR}/test-list.broke")
        file(WRITE "$ENV{PLAN_DIR}/test-list.broke" "")
        message(FATAL_ERROR "the test list could not be made (as planned)")
    endif()
endif()
