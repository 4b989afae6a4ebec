# cmake -DEXECUTABLE=... -DREFERENCE=... -DLIBRARY=... -DCOMPILER_ID=... -DCOMPILER_PATH=...
#       -DFLAGS=... -P kernel_archive_check.cmake
# Fails, naming what differs, unless the kernels beside EXECUTABLE are LIBRARY's bytes, their
# record names the executable's digest, the archive's, the compiler and the flags exactly, and the
# executable is REFERENCE's bytes (the same objects linked without the step).
function(expect what actual expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${what}: '${actual}', expected '${expected}'")
    endif()
endfunction()

file(SHA256 "${EXECUTABLE}" executable_sha256)
file(SHA256 "${REFERENCE}" reference_sha256)
expect("the executable's SHA-256 against the same objects linked without the step"
    "${executable_sha256}" "${reference_sha256}")

set(archive "${EXECUTABLE}-kernels.a")
file(SHA256 "${archive}" archive_sha256)
file(SHA256 "${LIBRARY}" library_sha256)
expect("${archive}'s SHA-256 against the kernel library's" "${archive_sha256}" "${library_sha256}")

file(STRINGS "${EXECUTABLE}-kernels.txt" lines)
get_filename_component(executable_name "${EXECUTABLE}" NAME)
set(expected_lines
    "ccbench-kernels: 1"
    "executable: ${executable_name}"
    "executable_sha256: ${executable_sha256}"
    "archive: ${executable_name}-kernels.a"
    "archive_sha256: ${archive_sha256}"
    "compiler_id: ${COMPILER_ID}")
list(LENGTH lines count)
expect("the record's lines" "${count}" "10")
foreach(index RANGE 0 5)
    list(GET lines ${index} line)
    list(GET expected_lines ${index} expected)
    expect("the record's line ${index}" "${line}" "${expected}")
endforeach()
list(GET lines 6 version_line)
if(NOT version_line MATCHES "^compiler_version: [0-9]+\\.[0-9]+")
    message(FATAL_ERROR "the record's compiler version: '${version_line}'")
endif()
list(GET lines 7 path_line)
expect("the record's compiler path" "${path_line}" "compiler_path: ${COMPILER_PATH}")
list(GET lines 9 flags_line)
expect("the record's flags" "${flags_line}" "flags: ${FLAGS}")
