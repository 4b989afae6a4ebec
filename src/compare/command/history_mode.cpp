/*
 * Reads the stored comparisons whole and leaves the filtering to history_of; a failed read passes
 * its message on.
 */
#include "history_mode.h"

#include "comparison_store.h"

Result<History> read_history(const Options& options) {
    const Result<std::vector<StoredComparison>> stored =
        read_stored_comparisons(options.history_path);
    if (!stored) {
        return failure(stored.error());
    }
    return history_of(options.history_path, *stored,
                      {options.tag, options.build_filter, options.machine_filter});
}
