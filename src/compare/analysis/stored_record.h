// A comparison as the store keeps it: its inputs as they were read and what it decided of each
// row, in the store's plain terms (comparison_store.h).
#pragma once

#include <string>

#include "comparison.h"
#include "comparison_store.h"

// The record of `comparison` with its tag and the time it is stored; the id is given by the store.
StoredComparison stored_record(const Comparison& comparison, const std::string& tag,
                               const std::string& stored_at);
