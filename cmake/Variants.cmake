# Builds beyond the first and the second: CCBENCH_VARIANTS holds one entry per build,
#
#     NAME:COMPILER[:FLAGS]
#
# entries separated by ';' (a CMake list), for example "gcc-o2:g++:-O2;clang-o2:clang++:-O2".
# FLAGS is everything after the second ':' and comes after the build type's flags, as the first
# and second builds' extra flags do; it may be empty. Each variant is a build of its own,
# ${PROJECT_BINARY_DIR}/NAME/ccbench, made by ccbench_add_build like the first two.
#
# Everything is checked when the superbuild is configured, so that a mistake stops there with the
# variant's name rather than half-way through a long build:
# - NAME: 1 to 12 letters, digits, '-', '.' or '+', starting with a letter or digit (12 is the
#   longest name ccbench-compare writes in its headings; no '_', which the superbuild's own
#   targets use), not a name of the superbuild's own builds or targets, given once;
# - COMPILER: found on PATH (or a path to it) and of the GCC or the Clang family, told from the
#   macros it predefines; a GCC-family build exits with 255 on failure, a Clang-family build with
#   1, as the first and second builds do;
# - FLAGS: words separated by spaces, each given to the compiler as one argument as it stands
#   (never read by a shell: see CCBENCH_EXTRA_CXX_FLAGS in the top-level CMakeLists.txt), so
#   none of the characters that quote, escape or expand (quotes, '\', '$', '`') and no control
#   character (a line break would end the build's command line); no link-time optimisation, which
#   would let the compiler fold a kernel into its measurement; and a small C++17 program must
#   compile and link with them.
# This file only reads and checks; it works in script mode too (cmake -P), where the tests run it.

# Names a variant cannot take: the superbuild's builds, targets and folders, and CMake's own.
set(ccbench_reserved_variant_names
    first second first-sanitize second-sanitize compare ccbench-compare
    all clean help install test package CMakeFiles Testing src tests)
# The longest variant name: what ccbench-compare shows as a column heading.
set(ccbench_longest_variant_name 12)

# ccbench_compiler_family(<compiler path> <out family> <out error>): GCC or Clang, by what the
# compiler predefines (Clang defines __GNUC__ as well, so __clang__ decides).
function(ccbench_compiler_family compiler out_family out_error)
    execute_process(COMMAND ${compiler} -x c++ -E -dM -
        INPUT_FILE /dev/null
        RESULT_VARIABLE result OUTPUT_VARIABLE macros ERROR_VARIABLE errors
        TIMEOUT 60)
    set(family "")
    set(error "")
    if(NOT result EQUAL 0)
        string(STRIP "${errors}" errors)
        set(error "'${compiler}' did not run as a C++ compiler (${result}): ${errors}")
    elseif(macros MATCHES "#define __clang__ ")
        set(family Clang)
    elseif(macros MATCHES "#define __GNUC__ ")
        set(family GCC)
    else()
        set(error "'${compiler}' is neither of the GCC nor of the Clang family")
    endif()
    set(${out_family} "${family}" PARENT_SCOPE)
    set(${out_error} "${error}" PARENT_SCOPE)
endfunction()

# ccbench_check_flag_characters(<flags> <out error>): refuses the characters that could not reach
# the compiler as they stand. The flags pass through ExternalProject's initial cache (a CMake
# script, where '"' and '\' end or escape the string and '$' expands) and through the build
# tool's command lines (where CMake's quoting of '$' on link lines still lets the shell expand it,
# and a line break ends the command); quotes and '`' are refused too, so that the words are the
# words written, split at spaces and nothing else.
function(ccbench_check_flag_characters flags out_error)
    # By their codes: '"', "'", '$', '\', '`', then the control characters.
    set(codes 34 39 36 92 96 127)
    foreach(code RANGE 1 31)
        list(APPEND codes ${code})
    endforeach()
    set(error "")
    foreach(code IN LISTS codes)
        string(ASCII ${code} character)
        string(FIND "${flags}" "${character}" at)
        if(at LESS 0)
            continue()
        elseif(code LESS 32 OR code EQUAL 127)
            set(error "flags hold a control character (code ${code}), which cannot be passed")
        else()
            set(error "flags '${flags}': the character '${character}' cannot be passed")
        endif()
        string(APPEND error ": flags are words separated by spaces, each given to the compiler "
            "as it stands, with no quoting, escapes, variables or commands")
        break()
    endforeach()
    set(${out_error} "${error}" PARENT_SCOPE)
endfunction()

# ccbench_check_variant_flags(<compiler path> <flags> <build type flags> <work dir> <out error>):
# refuses characters that cannot be passed, link-time optimisation and flags with which a small
# C++17 program does not build.
function(ccbench_check_variant_flags compiler flags build_flags work_dir out_error)
    ccbench_check_flag_characters("${flags}" error)
    if(NOT error STREQUAL "")
        set(${out_error} "${error}" PARENT_SCOPE)
        return()
    endif()
    separate_arguments(arguments UNIX_COMMAND "${build_flags} ${flags}")
    foreach(argument IN LISTS arguments)
        if(argument MATCHES "^-flto" OR argument MATCHES "^-fwhole-program")
            string(CONCAT error "flag ${argument}: the builds are compared without link-time "
                "optimisation, which would let a compiler fold a kernel into its measurement")
            set(${out_error} "${error}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    file(MAKE_DIRECTORY "${work_dir}")
    file(WRITE "${work_dir}/probe.cpp"
        "#include <cstdio>\n#include <vector>\n"
        "int main() { std::vector<int> v{1, 2}; std::printf(\"%d\\n\", v[1]); }\n")
    execute_process(COMMAND ${compiler} -std=c++17 ${arguments} probe.cpp -o probe
        WORKING_DIRECTORY "${work_dir}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
        TIMEOUT 120)
    if(NOT result EQUAL 0)
        string(STRIP "${output}${errors}" errors)
        set(${out_error} "flags '${flags}' do not build a C++17 program: ${errors}" PARENT_SCOPE)
        return()
    endif()
    set(${out_error} "" PARENT_SCOPE)
endfunction()

# ccbench_read_variants(<variants> <work dir> <build type flags> <prefix>): checks every entry
# and sets, in the caller's scope, <prefix>_NAMES (the names in the order given) and for each
# name <prefix>_<name>_COMPILER (its full path), _FAMILY (GCC or Clang), _STATUS (255 or 1) and
# _FLAGS; or <prefix>_ERROR, a message naming the first variant that was refused.
function(ccbench_read_variants variants work_dir build_flags prefix)
    set(names "")
    set(${prefix}_ERROR "" PARENT_SCOPE)
    foreach(entry IN LISTS variants)
        string(FIND "${entry}" ":" first_colon)
        if(first_colon LESS 1)
            set(${prefix}_ERROR "CCBENCH_VARIANTS entry '${entry}' is not NAME:COMPILER[:FLAGS]"
                PARENT_SCOPE)
            return()
        endif()
        string(SUBSTRING "${entry}" 0 ${first_colon} name)
        math(EXPR rest_start "${first_colon} + 1")
        string(SUBSTRING "${entry}" ${rest_start} -1 rest)
        string(FIND "${rest}" ":" second_colon)
        set(flags "")
        set(compiler "${rest}")
        if(second_colon GREATER_EQUAL 0)
            string(SUBSTRING "${rest}" 0 ${second_colon} compiler)
            math(EXPR flags_start "${second_colon} + 1")
            string(SUBSTRING "${rest}" ${flags_start} -1 flags)
        endif()
        string(STRIP "${flags}" flags)
        set(problem "")
        string(LENGTH "${name}" name_length)
        if(NOT name MATCHES "^[A-Za-z0-9][A-Za-z0-9.+-]*$"
           OR name_length GREATER ccbench_longest_variant_name)
            string(CONCAT problem "the name must be 1 to ${ccbench_longest_variant_name} "
                "letters, digits, '-', '.' or '+', starting with a letter or digit")
        elseif(name IN_LIST ccbench_reserved_variant_names)
            set(problem "the name is the superbuild's own")
        elseif(name IN_LIST names)
            set(problem "the name is given twice")
        elseif(compiler STREQUAL "")
            set(problem "no compiler given")
        endif()
        if(problem STREQUAL "")
            # A fresh search for each variant: a cached miss would hide a compiler installed since.
            unset(found)
            find_program(found NAMES "${compiler}" NO_CACHE)
            if(NOT found)
                set(problem "compiler '${compiler}' not found (not on PATH, nor a path to a program)")
            endif()
        endif()
        if(problem STREQUAL "")
            ccbench_compiler_family("${found}" family problem)
        endif()
        if(problem STREQUAL "")
            ccbench_check_variant_flags("${found}" "${flags}" "${build_flags}"
                "${work_dir}/${name}" problem)
        endif()
        if(NOT problem STREQUAL "")
            set(${prefix}_ERROR "CCBENCH_VARIANTS: variant '${name}' (${entry}): ${problem}"
                PARENT_SCOPE)
            return()
        endif()
        list(APPEND names "${name}")
        set(${prefix}_${name}_COMPILER "${found}" PARENT_SCOPE)
        set(${prefix}_${name}_FAMILY "${family}" PARENT_SCOPE)
        set(${prefix}_${name}_FLAGS "${flags}" PARENT_SCOPE)
        if(family STREQUAL "GCC")
            set(${prefix}_${name}_STATUS 255 PARENT_SCOPE)
        else()
            set(${prefix}_${name}_STATUS 1 PARENT_SCOPE)
        endif()
    endforeach()
    set(${prefix}_NAMES "${names}" PARENT_SCOPE)
endfunction()

# ccbench_add_variants(): the builds CCBENCH_VARIANTS asks for, each made by ccbench_add_build
# with the status of its compiler's family; sets CCBENCH_VARIANT_NAMES in the caller's scope, in
# the order given. A refused variant stops the configuration with the message.
function(ccbench_add_variants)
    set(CCBENCH_VARIANTS "" CACHE STRING
        "Builds beyond the first and second: NAME:COMPILER[:FLAGS] entries separated by ';'")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    ccbench_read_variants("${CCBENCH_VARIANTS}" "${PROJECT_BINARY_DIR}/CMakeFiles/ccbench-variants"
        "${CMAKE_CXX_FLAGS_${build_type}}" variant)
    if(variant_ERROR)
        message(FATAL_ERROR "${variant_ERROR}")
    endif()
    foreach(name IN LISTS variant_NAMES)
        message(STATUS "Variant ${name}: ${variant_${name}_COMPILER} (${variant_${name}_FAMILY}, "
            "failure status ${variant_${name}_STATUS}), flags '${variant_${name}_FLAGS}'")
        ccbench_add_build(${name} COMPILER "${variant_${name}_COMPILER}"
            FLAGS "${variant_${name}_FLAGS}" STATUS ${variant_${name}_STATUS})
    endforeach()
    set(CCBENCH_VARIANT_NAMES "${variant_NAMES}" PARENT_SCOPE)
endfunction()
