# Included by CTest for each test program (see ravlin_add_tests): lists the program's tests
# and adds one CTest test per suite, which runs that suite's tests in one process.
#   RAVLIN_SUITE_PROGRAM       the test program
#   RAVLIN_SUITE_PREFIX        put in front of each suite's name ("kolvane:")
#   RAVLIN_SUITE_ENVIRONMENT   the tests' environment, a list
#   RAVLIN_SUITE_SERIAL        tests ("Suite.Test") whose suites run with nothing beside them
#
# A test program's start under the sanitizers costs more than most of its tests, so a
# process per suite rather than per test; suites stay apart as before.
if(NOT EXISTS "${RAVLIN_SUITE_PROGRAM}")
    add_test("${RAVLIN_SUITE_PREFIX}NOT_BUILT" "${RAVLIN_SUITE_PROGRAM}")
    return()
endif()
# Listing starts the program, which under the sanitizers on a loaded machine can take far
# longer than a few seconds; the libraries read their settings as they load, so it runs in
# the tests' environment.
execute_process(COMMAND env ${RAVLIN_SUITE_ENVIRONMENT} "${RAVLIN_SUITE_PROGRAM}" --gtest_list_tests
    TIMEOUT 300
    RESULT_VARIABLE result
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR
        "Error listing the tests of ${RAVLIN_SUITE_PROGRAM} (${result}):\n${listing}${errors}")
endif()

set(serialSuites "")
foreach(test IN LISTS RAVLIN_SUITE_SERIAL)
    string(REGEX REPLACE "\\.[^.]*$" "" suite "${test}")
    list(APPEND serialSuites "${suite}")
endforeach()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# Suites start at the margin and end in a full stop ("Name." or "Prefix/Name/0.", perhaps
# followed by "  # TypeParam = …"); their tests are indented below them.
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(tests_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND NOT suite STREQUAL "")
        math(EXPR tests_${suite} "${tests_${suite}} + 1")
    endif()
endforeach()
foreach(suite IN LISTS suites)
    set(name "${RAVLIN_SUITE_PREFIX}${suite}")
    add_test("${name}" "${RAVLIN_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    # CTest starts the costliest first, so the large suites do not finish last.
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${RAVLIN_SUITE_ENVIRONMENT}"
        COST ${tests_${suite}})
    list(FIND serialSuites "${suite}" serial)
    if(NOT serial EQUAL -1)
        set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE)
    endif()
endforeach()
list(LENGTH suites count)
if(count EQUAL 0)
    message(FATAL_ERROR "${RAVLIN_SUITE_PROGRAM} lists no tests")
endif()
