// Making a kernel runner: one executable that links K copies of each build's kernels, every
// symbol a copy defines renamed with the copy's prefix, each copy behind a padding that starts its
// code at a drawn offset modulo 4096, with the driver and a table of the copies
// (src/kernel_runner/). Kept in the cache by the SHA-256 of everything that went into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel_runner_data.h"
#include "result.h"

// The most copies of one build, and of all builds, in one runner.
constexpr std::size_t most_copies_per_build = 64;
constexpr std::size_t most_runner_copies = 512;

// The two objects a runner is made from, as bytes.
struct RunnerObjects {
    std::string copy_entry;  // renamed once per copy with the copy's kernels
    std::string driver;      // linked once
};

// The objects compiled with this tool (src/kernel_runner/).
RunnerObjects embedded_runner_objects();

// The offsets of `copies_per_build` copies of each of `builds` builds, in the runner's copy order:
// multiples of 16 below 4096, drawn from `seed` (the same seed, the same offsets).
std::vector<std::uint64_t> draw_copy_offsets(std::size_t builds, std::size_t copies_per_build,
                                             std::uint64_t seed);

// The runner of `copies_per_build` copies of each archive's kernels (in the order given), at
// offsets drawn from `seed`: from `cache_folder`'s kernel-runners/ when it holds it, else made
// there (or, where that folder cannot be written, in a folder of this user's in $TMPDIR, with a
// note). Refused, with the reason in one clause naming the archive or member: an archive that
// changed since it was found, a member that is not an x86-64 ELF relocatable object, an LTO
// object, an object instrumented by a sanitizer or made for another C++ run-time library, a
// symbol name that cannot be renamed, or a link that fails (its first telling line).
Result<KernelRunner> make_kernel_runner(const std::vector<KernelArchive>& archives,
                                        std::size_t copies_per_build, std::uint64_t seed,
                                        const std::string& cache_folder);

// A kernel archive read back from a store (its bytes and their SHA-256, checked again here) as
// a file the runner can link: stored-<sha256>-kernels.a in the folder that keeps runners, the one
// there already where its content is that digest's, else written whole. Its path; or why not.
Result<std::string> stored_archive_file(const std::string& sha256, const std::string& bytes,
                                        const std::string& cache_folder,
                                        std::vector<std::string>& notes);

// The same from other objects: the tests' own copy entry.
Result<KernelRunner> make_kernel_runner(const RunnerObjects& objects,
                                        const std::vector<KernelArchive>& archives,
                                        std::size_t copies_per_build, std::uint64_t seed,
                                        const std::string& cache_folder);
