// The store of comparisons as the command uses it: --store checked before the runs and written
// after a complete comparison, --baseline-from's value read, each build's SHA-256 taken before it
// runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comparison.h"
#include "result.h"

// Whether `path` can take the comparison, before any run: a store of this tool of a schema it
// knows (or an empty file), or, when there is no file yet, a place where one can be made. On
// failure a message naming the path.
Status check_store_path(const std::string& path);

// Adds the complete `comparison` to the store at `path` with `tag`, in one transaction; its number
// in the store.
Result<std::int64_t> store_in(const std::string& path, const Comparison& comparison,
                              const std::string& tag);

// The SHA-256 of each program run now, taken before its runs, so that the store names the very
// file that ran.
Status record_digests(std::vector<Program>& programs);

// --baseline-from FILE[:NAME]: the store and the build named, empty for the latest baseline. A
// value that names an existing file is that file whole (a path may hold a colon); otherwise the
// name follows its last colon.
struct StoredSource {
    std::string path;
    std::string build;
};
StoredSource stored_source(const std::string& value);
