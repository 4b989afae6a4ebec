# The two builds of one source, side by side. Each is a complete build of this project in a folder
# of its own (first/, second/), configured with its own compiler and failure status and nothing
# else different: the same build type, so the same optimisation flags, for both.
include(ExternalProject)
# The number of layout variants, passed on to every build.
include(Layouts)

set(CCBENCH_FIRST_CXX_COMPILER "g++" CACHE STRING "Compiler of the first build")
set(CCBENCH_FIRST_CXX_FLAGS "" CACHE STRING "Extra compiler flags of the first build")
set(CCBENCH_SECOND_CXX_COMPILER "clang++" CACHE STRING "Compiler of the second build")
set(CCBENCH_SECOND_CXX_FLAGS "" CACHE STRING "Extra compiler flags of the second build")
if(NOT CMAKE_BUILD_TYPE)
    # A release level for both builds: what the figures are meant to compare.
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type of both builds" FORCE)
endif()

# ccbench_add_build(<name> COMPILER <c++> STATUS <failure status> [FLAGS <flags>] [SANITIZE]):
# one build of the project in ${PROJECT_BINARY_DIR}/<name>, rebuilt whenever the superbuild is;
# FLAGS come after the build type's on every command line.
function(ccbench_add_build name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "SANITIZE" "COMPILER;STATUS;FLAGS" "")
    set(sanitize OFF)
    set(layouts ${CCBENCH_LAYOUTS})
    if(arg_SANITIZE)
        set(sanitize ON)
        # No layout variants: a sanitizer build's tests check what the code does, not where it
        # lies, and no test or comparison runs its variants.
        set(layouts 0)
    endif()
    ExternalProject_Add(${name}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${PROJECT_BINARY_DIR}/${name}
        CMAKE_CACHE_ARGS
            -DCCBENCH_SUPERBUILD:BOOL=OFF
            -DCMAKE_CXX_COMPILER:STRING=${arg_COMPILER}
            -DCMAKE_CXX_FLAGS:STRING=
            -DCCBENCH_EXTRA_CXX_FLAGS:STRING=${arg_FLAGS}
            -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
            -DCCBENCH_FAILURE_STATUS:STRING=${arg_STATUS}
            -DCCBENCH_BUILD_NAME:STRING=${name}
            -DCCBENCH_TESTS:BOOL=${CCBENCH_TESTS}
            -DCCBENCH_SANITIZE:BOOL=${sanitize}
            -DCCBENCH_WERROR:BOOL=${CCBENCH_WERROR}
            -DCCBENCH_LAYOUTS:STRING=${layouts}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        USES_TERMINAL_CONFIGURE ON
        USES_TERMINAL_BUILD ON)
    # The builds' own tests run from this folder's CTest as well.
    set_property(GLOBAL APPEND PROPERTY CCBENCH_BUILD_FOLDERS ${PROJECT_BINARY_DIR}/${name})
endfunction()

# The first and second builds' flags pass as a variant's do, so the same characters are refused.
include(Variants)
foreach(build FIRST SECOND)
    ccbench_check_flag_characters("${CCBENCH_${build}_CXX_FLAGS}" problem)
    if(NOT problem STREQUAL "")
        message(FATAL_ERROR "CCBENCH_${build}_CXX_FLAGS: ${problem}")
    endif()
endforeach()
ccbench_add_build(first COMPILER ${CCBENCH_FIRST_CXX_COMPILER} FLAGS "${CCBENCH_FIRST_CXX_FLAGS}" STATUS 255)
ccbench_add_build(second COMPILER ${CCBENCH_SECOND_CXX_COMPILER} FLAGS "${CCBENCH_SECOND_CXX_FLAGS}" STATUS 1)
# Any further builds CCBENCH_VARIANTS names, after these two (see Variants.cmake).
ccbench_add_variants()
if(CCBENCH_SANITIZE)
    ccbench_add_build(first-sanitize COMPILER ${CCBENCH_FIRST_CXX_COMPILER}
        FLAGS "${CCBENCH_FIRST_CXX_FLAGS}" STATUS 255 SANITIZE)
    ccbench_add_build(second-sanitize COMPILER ${CCBENCH_SECOND_CXX_COMPILER}
        FLAGS "${CCBENCH_SECOND_CXX_FLAGS}" STATUS 1 SANITIZE)
endif()

set(CCBENCH_FIRST_PROGRAM ${PROJECT_BINARY_DIR}/first/ccbench)
set(CCBENCH_SECOND_PROGRAM ${PROJECT_BINARY_DIR}/second/ccbench)

# ccbench-compare, built here with this folder's own compiler: it only runs the builds.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
include(Warnings)
include(RecordCommandLine)
if(CCBENCH_SANITIZE)
    # The tool and its tests, instrumented: it parses files and reports that it did not write.
    include(Sanitizers)
endif()
add_subdirectory(src/base)
add_subdirectory(src/counter)
add_subdirectory(src/process)
add_subdirectory(src/disassembly)
add_subdirectory(src/kernel_runner)
add_subdirectory(src/compare)

# Every build side by side on this machine (first, second, then the variants in their order), the
# first build as the baseline, with the default number of runs; the comparison is also saved
# (comparison.json), for a later --load, drawn (comparison.svg) and written as a page to share
# (comparison.html). Run from the build folder, so that the header names the builds as
# first/ccbench, second/ccbench, ...
set(compared first second ${CCBENCH_VARIANT_NAMES})
list(TRANSFORM compared APPEND /ccbench OUTPUT_VARIABLE compared_programs)
add_custom_target(compare
    COMMAND ccbench-compare --json comparison.json --svg comparison.svg --html comparison.html
            ${compared_programs}
    DEPENDS ${compared} ccbench-compare
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    USES_TERMINAL
    VERBATIM)

if(CCBENCH_TESTS)
    enable_testing()
    add_subdirectory(tests/support)
    add_subdirectory(tests/compare)
    add_subdirectory(tests/variants)
    get_property(folders GLOBAL PROPERTY CCBENCH_BUILD_FOLDERS)
    set(include_file ${PROJECT_BINARY_DIR}/CCBenchBuilds.cmake)
    set(lines "")
    foreach(folder IN LISTS folders)
        string(APPEND lines "subdirs(\"${folder}\")\n")
    endforeach()
    file(WRITE ${include_file} "${lines}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endif()
