// Which file an executable is, as data (read/executable_file.h takes and checks it).
#pragma once

#include <cstdint>

// The file a path names (links followed), as the system tells files apart: its device and inode,
// which change when another file takes the name, and its size and modification time, which change
// when it is written in place. Its content is not read: a stat before each run costs nothing
// beside it, where a SHA-256 of a large build would.
struct FileIdentity {
    bool recorded = false;  // false: never looked at (a loaded baseline's, never run), so unchecked
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
};
