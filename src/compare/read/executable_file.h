// Which file an executable is. A comparison records each executable's identity when it first looks
// at it and checks it before and after every run: a program rebuilt, copied or moved onto its path
// during the rounds would otherwise mix two programs' runs in one column without a word.
#pragma once

#include <cstdint>
#include <string>

#include "result.h"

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

// The identity of the file at `path`, or the system's reason it has none.
Result<FileIdentity> file_identity(const std::string& path);

// The identity of `path` when it can be started (a regular file this process may execute); if not,
// why, in a message naming it.
Result<FileIdentity> check_runnable(const std::string& path);

// Whether `path` is still the file `recorded` identified (always, when nothing was recorded); if
// not, a message for the caller to put after the path and the run: what changed, and that the
// comparison stops.
Status check_unchanged(const std::string& path, const FileIdentity& recorded);
