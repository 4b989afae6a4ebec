# ccbench_target_warnings(<target>): the project's warnings, per compiler.
function(ccbench_target_warnings target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
            -Wmissing-declarations)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
            -Wmissing-prototypes)
    endif()
    if(CCBENCH_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
