// The kernels a build left beside its executable (cmake/KernelArchive.cmake): the archive
// <executable>-kernels.a and its record <executable>-kernels.txt, both checked whole.
#pragma once

#include <string>

#include "kernel_runner_data.h"
#include "result.h"

// The largest archive and record read: a build's kernels take some 40 KB, a record a few hundred
// bytes.
constexpr std::uint64_t largest_kernel_archive = std::uint64_t{64} << 20;
constexpr std::size_t largest_kernel_record = 4096;

// The archive beside `executable` with its record, when the record is whole and names
// `executable_sha256` (computed here when empty) and the archive's own digest; otherwise why not,
// in one clause naming the file: no archive, no record, a malformed record, or one written for
// another executable (an executable rebuilt or replaced beside an old archive).
Result<KernelArchive> find_kernel_archive(const std::string& executable,
                                          const std::string& executable_sha256);

// The record's text read into `archive` (its path and digests are checked by the caller); or
// what is wrong with it, naming the first line that does not fit.
Status parse_kernel_record(const std::string& text, KernelArchive& archive,
                           std::string& recorded_archive_sha256);

// The archive's bytes, when its file is still the archive found (its SHA-256 the one recorded);
// otherwise why not, naming the file.
Result<std::string> read_kernel_archive_bytes(const KernelArchive& archive);
