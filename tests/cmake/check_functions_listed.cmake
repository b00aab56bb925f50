# Fails when a test function of PROGRAM is not among LISTED (a ;-list): a
# function that has no ctest entry of its own would never run.
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND "${PROGRAM}" -functions
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} -functions ended with ${result}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" found "${output}")
set(missing "")
foreach(entry IN LISTS found)
    string(REPLACE "()" "" function "${entry}")
    if(NOT function IN_LIST LISTED)
        list(APPEND missing ${function})
    endif()
endforeach()
if(NOT found)
    message(FATAL_ERROR "${PROGRAM} -functions listed no test function")
endif()
if(missing)
    list(JOIN missing ", " text)
    message(FATAL_ERROR "test functions without a ctest entry of their own: ${text}")
endif()
