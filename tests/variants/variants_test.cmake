# CCBENCH_VARIANTS read and refused, one case a line. Runs in script mode:
#     cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -P variants_test.cmake
# Each accepted case lists every variant as NAME=FAMILY/STATUS/FLAGS, "|" between them; each
# refused case gives a pattern its message must match. The last case configures the whole
# superbuild, to show that a refusal stops the configuration there.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/Variants.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")

function(fail what)
    message(SEND_ERROR "${what}")
    set_property(GLOBAL APPEND PROPERTY variants_test_failures "${what}")
endfunction()

function(expect_accepted variants expected)
    ccbench_read_variants("${variants}" "${WORK_DIR}/probes" "-O3 -DNDEBUG" got)
    set(summary "")
    foreach(name IN LISTS got_NAMES)
        if(NOT summary STREQUAL "")
            string(APPEND summary "|")
        endif()
        string(APPEND summary
            "${name}=${got_${name}_FAMILY}/${got_${name}_STATUS}/${got_${name}_FLAGS}")
        if(NOT IS_ABSOLUTE "${got_${name}_COMPILER}" OR NOT EXISTS "${got_${name}_COMPILER}")
            fail("'${variants}': compiler of ${name} is '${got_${name}_COMPILER}', not a full path")
        endif()
    endforeach()
    if(got_ERROR OR NOT summary STREQUAL expected)
        fail("'${variants}': expected ${expected}, got '${summary}' ${got_ERROR}")
    endif()
endfunction()

function(expect_refused variants pattern)
    ccbench_read_variants("${variants}" "${WORK_DIR}/probes" "-O3 -DNDEBUG" got)
    if(NOT got_ERROR MATCHES "${pattern}")
        fail("'${variants}': expected a message matching '${pattern}', got '${got_ERROR}'")
    endif()
endfunction()

# A good set: both families with their statuses, flags with spaces and with ':' in them, an entry
# without flags.
expect_accepted("gcc-o2:g++:-O2;clang-o3:clang++:-O3 -march=x86-64-v2;plain:g++"
    "gcc-o2=GCC/255/-O2|clang-o3=Clang/1/-O3 -march=x86-64-v2|plain=GCC/255/")
expect_accepted("v1.2+:clang++:-O2 -Wl,-rpath,/a:/b" "v1.2+=Clang/1/-O2 -Wl,-rpath,/a:/b")
# Empty flags, with and without the colon: the build type's flags alone.
expect_accepted("e:clang++:" "e=Clang/1/")
expect_accepted("e:clang++:   " "e=Clang/1/")
expect_accepted("" "")
# Duplicate names, unknown compilers, flags that break the build: each names the variant.
expect_refused("a:g++:-O2;a:clang++" "variant 'a' .*given twice")
expect_refused("x:no-such-compiler++:-O2" "variant 'x' .*compiler 'no-such-compiler\\+\\+' not found")
expect_refused("t:true" "variant 't' .*neither of the GCC nor of the Clang family")
expect_refused("bad:g++:-fno-such-flag" "variant 'bad' .*do not build a C\\+\\+17 program.*-fno-such-flag")
expect_refused("ok:g++;lto:g++:-O2 -flto=auto" "variant 'lto' .*-flto=auto.*link-time optimisation")
expect_refused("n:" "variant 'n' .*no compiler")
expect_refused("g++" "entry 'g\\+\\+' is not NAME:COMPILER")
expect_refused(":g++" "entry ':g\\+\\+' is not NAME:COMPILER")
expect_refused("first:g++" "variant 'first' .*the superbuild's own")
expect_refused("has space:g++" "variant 'has space' .*the name must be")
expect_refused("x_y:g++" "variant 'x_y' .*the name must be")
expect_refused("thirteen-char:g++" "variant 'thirteen-char' .*the name must be")
# Characters that would quote, escape or expand, and control characters, are refused before any
# compiler sees the flags: none of these commands runs, now or at build time.
set(dollar "$")
expect_refused("inj:g++:-O2 -DY=`touch ${WORK_DIR}/marker`"
    "variant 'inj' .*the character '`' cannot be passed: flags are words separated by spaces")
expect_refused("sub:g++:-O2 -DY=${dollar}(touch ${WORK_DIR}/marker)"
    "variant 'sub' .*the character '\\$'")
expect_refused("var:g++:-DY=${dollar}{HOME}" "variant 'var' .*the character '\\$'")
expect_refused("nl:g++:-O2\n-DY=1" "variant 'nl' .*a control character \\(code 10\\)")
expect_refused("tab:g++:-O2\t-DY=1" "variant 'tab' .*a control character \\(code 9\\)")
expect_refused("dq:g++:-DY=\"a b\"" "variant 'dq' .*the character '\"'")
expect_refused("sq:g++:-DY='a b'" "variant 'sq' .*the character '''")
expect_refused("bs:g++:-DY=a\\ b" "variant 'bs' .*the character '\\\\'")
if(EXISTS "${WORK_DIR}/marker")
    fail("a command in a variant's flags ran")
endif()

# The superbuild itself stops at configure time with the message.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/superbuild -G Ninja
        "-DCCBENCH_VARIANTS=o2:g++:-O2;o2:clang++:-O2"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result EQUAL 0 OR NOT errors MATCHES "variant 'o2' .*given twice")
    fail("a configuration with a duplicate variant: status ${result}, ${errors}")
endif()

# The first and second builds' flags are refused the same way, when the superbuild is configured.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/second-flags -G Ninja
        "-DCCBENCH_SECOND_CXX_FLAGS=-O2 -DY=`touch ${WORK_DIR}/marker`"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result EQUAL 0 OR NOT errors MATCHES "CCBENCH_SECOND_CXX_FLAGS: flags '-O2 -DY=`touch")
    fail("a configuration with a command in the second build's flags: status ${result}, ${errors}")
endif()

# The extra flags reach the compiler as arguments: a redirection in them is part of a macro's
# value, and no shell makes a file of it (pasted into a command line, "1>marker" would).
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/arguments -G Ninja
        -DCCBENCH_SUPERBUILD=OFF -DCMAKE_BUILD_TYPE=Release -DCCBENCH_FAILURE_STATUS=1
        "-DCCBENCH_EXTRA_CXX_FLAGS=-O2 -DCCBENCH_PROBE=1>marker -DCCBENCH_OTHER=a|b"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/arguments
        --target src/kernels/CMakeFiles/ccbench_kernels.dir/increment.cpp.o
    RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT built EQUAL 0 OR EXISTS ${WORK_DIR}/arguments/marker)
    fail("flags with shell syntax: configured ${result}, built ${built}: ${output} ${errors}")
endif()

# A build's extra flags come after the build type's, so that a variant's -O2 is not undone by the
# Release -O3 before it: the last -O of every compile command is the variant's.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/one -G Ninja
        -DCCBENCH_SUPERBUILD=OFF -DCMAKE_BUILD_TYPE=Release -DCCBENCH_FAILURE_STATUS=1
        -DCCBENCH_EXTRA_CXX_FLAGS=-O2 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(READ ${WORK_DIR}/one/compile_commands.json commands)
string(REGEX MATCHALL "\"command\": \"[^\"]*\"" lines "${commands}")
list(LENGTH lines compiles)
if(NOT result EQUAL 0 OR compiles EQUAL 0)
    fail("a build with extra flags did not configure: ${result} ${errors}")
endif()
foreach(line IN LISTS lines)
    string(REGEX MATCHALL " -O[0-9sgz]*" levels "${line}")
    list(GET levels -1 last)
    if(NOT last STREQUAL " -O2")
        fail("the extra -O2 is not the last optimisation level: ${line}")
    endif()
endforeach()

get_property(failures GLOBAL PROPERTY variants_test_failures)
list(LENGTH failures count)
if(count GREATER 0)
    message(FATAL_ERROR "${count} case(s) failed")
endif()
