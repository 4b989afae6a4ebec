# What the GoogleTest programs of one folder share, so that they build faster and test the same.
#
# ccbench_test_programs(<name> [OPTIONS <options>...]): starts a folder's test programs.
# GoogleTest's header, which every test source includes, is precompiled once for the folder in the
# object library <name> (one empty source), with OPTIONS, which every test program of the folder
# is then compiled with as well: a precompiled header serves only sources compiled with its own
# optimisation and instrumentation.
#
# ccbench_test_program(<target>): a test program of the folder, compiled with those options and
# that header. Only the test sources (<name>_test.cpp) get the header: each includes GoogleTest
# first anyway, while another source of the program (a fake kernel, a fixture) keeps its own
# includes, so that none that is missing goes unnoticed. A header that cannot serve a program
# (flags or definitions that differ) is read again for each of its sources, and CMake's
# -Winvalid-pch says so in the build.
function(ccbench_test_programs name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OPTIONS")
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source}
        CONTENT "// Compiles the precompiled GoogleTest header of cmake/TestPrograms.cmake.\n")
    add_library(${name} OBJECT ${source})
    target_link_libraries(${name} PRIVATE GTest::gtest)
    target_compile_options(${name} PRIVATE ${arg_OPTIONS})
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
    set_property(DIRECTORY PROPERTY CCBENCH_TEST_HEADER ${name})
    set_property(DIRECTORY PROPERTY CCBENCH_TEST_OPTIONS ${arg_OPTIONS})
endfunction()

function(ccbench_test_program target)
    get_property(header DIRECTORY PROPERTY CCBENCH_TEST_HEADER)
    get_property(options DIRECTORY PROPERTY CCBENCH_TEST_OPTIONS)
    if(NOT header)
        message(FATAL_ERROR "ccbench_test_program(${target}): call ccbench_test_programs first")
    endif()
    target_compile_options(${target} PRIVATE ${options})
    target_precompile_headers(${target} REUSE_FROM ${header})
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "_test\\.cpp$")
            set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()

# ccbench_discover_tests(<target> PREFIX <prefix> LABEL <label> [SLOW <patterns>...]
#                        [PROPERTIES <name> <value>...]): the GoogleTest tests of <target> in
# CTest, as <prefix><suite>.<test>, labelled <label>. Those that match a SLOW pattern, written as
# for --gtest_filter ("Suite.Test", "Suite.*", "Instances/Suite.Test/*", "*"), are labelled "slow"
# as well: every test that takes more than a few seconds on two processors, which the loop while
# iterating leaves out (ctest -LE slow). The labels are set when CTest reads the tests, and a
# pattern that matches none of a built program's tests is named in a warning there, so that a
# renamed test does not lose its label unnoticed. A slow test is also given a high COST, so that
# CTest starts it before the quick ones on a first run, when it knows no test's time yet: at two
# tests at a time the longest ones then overlap the many short ones instead of running alone at
# the end.
function(ccbench_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;LABEL" "SLOW;PROPERTIES")
    gtest_discover_tests(${target}
        TEST_PREFIX "${arg_PREFIX}"
        TEST_LIST ccbench_${target}_tests
        PROPERTIES LABELS ${arg_LABEL} ${arg_PROPERTIES}
        NO_PRETTY_VALUES
        DISCOVERY_MODE PRE_TEST)
    if(NOT arg_SLOW)
        return()
    endif()
    string(REGEX REPLACE "([][.+()^$|\\])" "\\\\\\1" prefix "${arg_PREFIX}")
    set(script "")
    foreach(pattern IN LISTS arg_SLOW)
        string(REGEX REPLACE "([][.+()^$|\\])" "\\\\\\1" regex "${pattern}")
        string(REPLACE "*" ".*" regex "${regex}")
        string(REPLACE "?" "." regex "${regex}")
        string(APPEND script
            "set(matched FALSE)\n"
            "foreach(test IN LISTS ccbench_${target}_tests)\n"
            "    if(test MATCHES [==[^${prefix}${regex}$]==])\n"
            "        set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${arg_LABEL};slow\"\n"
            "            COST 100)\n"
            "        set(matched TRUE)\n"
            "    endif()\n"
            "endforeach()\n"
            "if(NOT matched AND ccbench_${target}_tests)\n"
            "    message(WARNING [==[${target}: the slow pattern '${pattern}' matches no test]==])\n"
            "endif()\n")
    endforeach()
    # After GoogleTest's own file, which lists the tests.
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_slow.cmake)
    file(WRITE ${file} "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
