# cmake -DEXECUTABLE=... -DLIBRARY=... -DCOMPILER_ID=... -DCOMPILER_VERSION=... -DCOMPILER_PATH=...
#       -DBUILD_TYPE=... -DFLAGS=... -P WriteKernelArchive.cmake
# Writes <EXECUTABLE>-kernels.a (a copy of LIBRARY) and <EXECUTABLE>-kernels.txt (one "key: value"
# a line), each under a temporary name first and then renamed, so that a reader never finds half
# a file; the record goes last, so that it never names an archive that is not yet there.
foreach(variable EXECUTABLE LIBRARY COMPILER_ID COMPILER_VERSION COMPILER_PATH)
    if("${${variable}}" STREQUAL "")
        message(FATAL_ERROR "WriteKernelArchive.cmake: ${variable} is not set")
    endif()
endforeach()
set(archive "${EXECUTABLE}-kernels.a")
set(record "${EXECUTABLE}-kernels.txt")
file(COPY_FILE "${LIBRARY}" "${archive}.new")
file(RENAME "${archive}.new" "${archive}")
file(SHA256 "${EXECUTABLE}" executable_sha256)
file(SHA256 "${archive}" archive_sha256)
get_filename_component(executable_name "${EXECUTABLE}" NAME)
get_filename_component(archive_name "${archive}" NAME)
string(CONCAT text
    "ccbench-kernels: 1\n"
    "executable: ${executable_name}\n"
    "executable_sha256: ${executable_sha256}\n"
    "archive: ${archive_name}\n"
    "archive_sha256: ${archive_sha256}\n"
    "compiler_id: ${COMPILER_ID}\n"
    "compiler_version: ${COMPILER_VERSION}\n"
    "compiler_path: ${COMPILER_PATH}\n"
    "build_type: ${BUILD_TYPE}\n"
    "flags: ${FLAGS}\n")
file(WRITE "${record}.new" "${text}")
file(RENAME "${record}.new" "${record}")
