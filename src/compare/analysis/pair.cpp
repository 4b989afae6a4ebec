#include "pair.h"

namespace {

template <typename T>
std::vector<T> both(const std::vector<T>& values, std::size_t candidate) {
    if (values.size() <= candidate) {
        return {};
    }
    return {values[0], values[candidate]};
}

}  // namespace

Comparison baseline_and(const Comparison& comparison, std::size_t candidate) {
    Comparison pair;
    pair.session = comparison.session;
    pair.programs = both(comparison.programs, candidate);
    pair.figures = both(comparison.figures, candidate);
    pair.reading_costs = both(comparison.reading_costs, candidate);
    pair.reading_cost = comparison.reading_cost;
    pair.candidates = {comparison.candidates[candidate - 1]};
    pair.candidates[0].candidate = 1;
    const CodeComparison& code = comparison.code;
    pair.code.functions = code.functions;
    pair.code.executables = both(code.executables, candidate);
    pair.code.same_functions = both(code.same_functions, candidate);
    pair.code.same_labels = both(code.same_labels, candidate);
    pair.code.label_identity = both(code.label_identity, candidate);
    for (auto& identity : pair.code.label_identity) {
        for (std::size_t& first : identity) {
            first = first == 0 ? 0 : 1;
        }
    }
    return pair;
}
