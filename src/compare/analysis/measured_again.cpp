#include "measured_again.h"

#include <cmath>

#include "statistics.h"

namespace {

std::optional<double> median_then(const StoredBuild& stored, std::size_t label) {
    if (stored.then.empty()) {
        return std::nullopt;
    }
    std::vector<double> values;
    for (const Figures& run : stored.then) {
        values.push_back(static_cast<double>(run[label]));
    }
    return median(values);
}

// The geometric mean of the ratios, where every row has one.
std::optional<double> mean_of(const std::vector<std::optional<double>>& ratios) {
    std::vector<double> values;
    for (const std::optional<double>& ratio : ratios) {
        if (!ratio || *ratio <= 0) {
            return std::nullopt;
        }
        values.push_back(*ratio);
    }
    return values.empty() ? std::nullopt : std::optional<double>(geometric_mean(values));
}

}  // namespace

MeasuredAgain measured_again(const std::string& store, Comparison sitting,
                             const std::vector<std::optional<StoredBuild>>& origins) {
    MeasuredAgain result;
    result.store = store;
    result.sitting = std::move(sitting);
    const std::vector<Executable>& executables = result.sitting.executables;
    std::vector<std::optional<double>> baseline_then(label_count);
    if (!origins.empty() && origins.front()) {
        for (std::size_t label = 0; label < label_count; ++label) {
            baseline_then[label] = median_then(*origins.front(), label);
        }
    }
    // Per executable, each row's then ratio, for the geometric mean's.
    std::vector<std::vector<std::optional<double>>> then_ratios(executables.size());
    for (std::size_t label = 0; label < label_count; ++label) {
        AgainRow row;
        row.label = report_labels[label];
        for (std::size_t index = 0; index < executables.size(); ++index) {
            const Executable& executable = executables[index];
            AgainEntry entry;
            entry.name = executable.name;
            entry.baseline = executable.is_baseline();
            entry.stored = index < origins.size() ? origins[index] : std::nullopt;
            if (entry.stored) {
                entry.then = median_then(*entry.stored, label);
                if (entry.then && baseline_then[label] && *baseline_then[label] > 0) {
                    entry.then_ratio = *entry.then / *baseline_then[label];
                }
            }
            then_ratios[index].push_back(entry.then_ratio);
            if (executable.program.loaded_from.empty()) {
                entry.now = executable.figures[label].median;
            }
            if (executable.against_baseline && executable.program.loaded_from.empty() &&
                executables.front().program.loaded_from.empty()) {
                const RowComparison& compared = executable.against_baseline->rows[label];
                entry.ratio = compared.ratio;
                entry.paired_ratio = compared.paired_ratio;
                entry.verdict = compared.verdict;
            }
            row.entries.push_back(std::move(entry));
        }
        result.rows.push_back(std::move(row));
    }
    AgainRow mean;
    mean.label = "geomean";
    for (std::size_t index = 0; index < executables.size(); ++index) {
        const AgainRow& first = result.rows.front();
        AgainEntry entry;
        entry.name = first.entries[index].name;
        entry.baseline = first.entries[index].baseline;
        entry.stored = first.entries[index].stored;
        entry.then_ratio = mean_of(then_ratios[index]);
        const Executable& executable = executables[index];
        if (executable.against_baseline && first.entries[index].now &&
            executables.front().program.loaded_from.empty()) {
            entry.ratio = executable.against_baseline->geometric_mean.ratio;
            entry.paired_ratio = executable.against_baseline->geometric_mean.paired_ratio;
        }
        mean.entries.push_back(std::move(entry));
    }
    result.rows.push_back(std::move(mean));
    return result;
}
