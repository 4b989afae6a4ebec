#include "baseline_and.h"

Comparison baseline_and(const Comparison& comparison, std::size_t candidate) {
    Comparison pair;
    pair.session = comparison.session;
    pair.reading_cost = comparison.reading_cost;
    pair.executables = {comparison.baseline(), comparison.executables.at(candidate)};
    // The same code as the baseline's, or its own: no other build is left to share it with.
    for (std::size_t index = 0; index < pair.executables.size(); ++index) {
        std::optional<ExecutableCode>& code = pair.executables[index].code;
        if (code) {
            for (std::size_t& first : code->label_identity) {
                first = first == 0 ? 0 : index;
            }
        }
    }
    return pair;
}
