# What the GoogleTest programs of one folder share, so that they build faster and test the same.
#
# ccbench_test_programs(<name> [OPTIONS <options>...]): starts a folder's test programs. GoogleTest's
# header, which every test source includes, is precompiled once for the folder in the object
# library <name> (one empty source), with OPTIONS, which every test program of the folder is then
# compiled with as well: a precompiled header serves only sources compiled with its own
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
        CONTENT "// Compiles the folder's precompiled GoogleTest header (cmake/TestPrograms.cmake).\n")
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
