# Runs lupdate over the sources on a copy of a translation file and fails
# when any entry of the copy is unfinished, naming each. The file itself is
# never written.
#
#   cmake -DLUPDATE=... -DTS_FILE=... -DWORK_DIR=... -DSOURCES=dir|dir -P check_translations.cmake

foreach(var LUPDATE TS_FILE WORK_DIR SOURCES)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "check_translations: ${var} is not set")
    endif()
endforeach()
if(NOT EXISTS "${TS_FILE}")
    message(FATAL_ERROR "check_translations: no translation file ${TS_FILE}")
endif()

# the folders to scan, separated by "|"
string(REPLACE "|" ";" SOURCES "${SOURCES}")

file(SHA256 "${TS_FILE}" hash_before)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
get_filename_component(ts_name "${TS_FILE}" NAME)
set(copy "${WORK_DIR}/${ts_name}")
file(COPY_FILE "${TS_FILE}" "${copy}")

execute_process(
    COMMAND "${LUPDATE}" -silent -locations none ${SOURCES} -ts "${copy}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${rc}):\n${out}${err}")
endif()

file(SHA256 "${TS_FILE}" hash_after)
if(NOT hash_before STREQUAL hash_after)
    message(FATAL_ERROR "the translation file ${TS_FILE} was changed")
endif()

file(READ "${copy}" ts)
# a list is split at semicolons, which texts and entities may hold
string(REPLACE ";" "," ts "${ts}")
# one message at a time, so that a source is never paired with the
# translation of another
string(REGEX MATCHALL "<message[^>]*>([^<]|<[^/]|</[^m])*</message>" messages "${ts}")
list(LENGTH messages count)
if(count EQUAL 0)
    message(FATAL_ERROR "no messages found in ${copy}")
endif()
set(missing "")
foreach(msg IN LISTS messages)
    if(msg MATCHES "type=\"unfinished\"")
        string(REGEX MATCH "<source>([^<]*)</source>" _ "${msg}")
        string(APPEND missing "  ${CMAKE_MATCH_1}\n")
    endif()
endforeach()
if(NOT missing STREQUAL "")
    message(FATAL_ERROR "unfinished translations in ${ts_name}:\n${missing}")
endif()
message(STATUS "${count} messages, all translated in ${ts_name}")
