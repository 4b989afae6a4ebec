# ccbench_add_kernel_archive(<executable target> <kernel library target>): beside the executable,
# after every link of it, <executable>-kernels.a, a copy of the kernel library it links, and
# <executable>-kernels.txt, a record of the compiler and flags that made the kernels and the
# SHA-256 of the executable they were linked into. ccbench-compare links these kernels into its
# kernel runner; the record lets it tell an archive left beside a rebuilt executable.
#
# The step only reads the executable: its bytes are those of the link.
function(ccbench_add_kernel_archive target library)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    # The kernels' compile lines hold CMAKE_CXX_FLAGS, then the build type's flags, then the
    # build's extra flags, in that order (see the top-level CMakeLists.txt).
    set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} ${CCBENCH_EXTRA_CXX_FLAGS}")
    string(REGEX REPLACE "  +" " " flags "${flags}")
    string(STRIP "${flags}" flags)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
            -DEXECUTABLE=$<TARGET_FILE:${target}>
            -DLIBRARY=$<TARGET_FILE:${library}>
            -DCOMPILER_ID=${CMAKE_CXX_COMPILER_ID}
            -DCOMPILER_VERSION=${CMAKE_CXX_COMPILER_VERSION}
            -DCOMPILER_PATH=${CMAKE_CXX_COMPILER}
            -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
            "-DFLAGS=${flags}"
            -P ${PROJECT_SOURCE_DIR}/cmake/WriteKernelArchive.cmake
        COMMENT "Writing the kernels beside $<TARGET_FILE_NAME:${target}>"
        VERBATIM)
endfunction()
