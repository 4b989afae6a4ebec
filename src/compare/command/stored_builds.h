// Stored builds measured again: a build read back from a store that holds its kernel archive is
// measured now in the kernel runner beside the others, from that archive written out to the
// cache; one whose archive the store lacks (an older store, a comparison of whole runs), or whose
// archive no longer links, keeps its stored numbers, and says why.
#pragma once

#include <string>

#include "comparison_input.h"
#include "comparison_store.h"
#include "result.h"

// The program a stored build gives: to be measured again where the store holds its archive (the
// archive written to the folder of kernel runners in `cache_folder`, checked against its digest:
// one changed by hand in the store is refused, naming it), its runs left to the runner; else its
// stored numbers as loaded, with why in not_measured_again.
Result<Program> stored_build_program(const StoredBuildRead& read, const Session& session,
                                     const std::string& cache_folder);

// A stored build's stored numbers, where it was to be measured again and cannot be: `why` says.
Program stored_numbers(Program loaded, const std::string& why);

// "first of history.db, comparison 3 (tag abc1234)": a stored build in messages and notes.
std::string stored_build_text(const StoredBuild& stored);
