#include "history.h"
#include "verdict_names.h"

#include <algorithm>
#include <map>

namespace {

// The stored names are the ones verdict_names.h gives (the store checks them).
Verdict verdict_of(const std::string& text) {
    for (const Verdict verdict : {Verdict::faster, Verdict::slower}) {
        if (text == verdict_name(verdict)) {
            return verdict;
        }
    }
    return Verdict::no_clear_difference;
}

VerdictTest verdict_test_of(const std::string& text) {
    for (const VerdictTest test : verdict_tests) {
        if (text == verdict_test_name(test)) {
            return test;
        }
    }
    return VerdictTest::rank_sum;
}

// An executable stored without a hash can be matched by its name only.
bool names(const StoredExecutable& executable, const std::string& build) {
    return executable.name == build ||
           (!executable.program.sha256.empty() && executable.program.sha256 == build);
}

// The three conditions must all hold, and an empty one is passed over. A build matches on any
// executable of the comparison, the baseline included.
bool shown(const StoredComparison& comparison, const HistoryFilter& filter) {
    const Environment& machine = comparison.session.environment;
    if (!filter.tag.empty() && comparison.tag != filter.tag) {
        return false;
    }
    if (!filter.machine.empty() && machine.host != filter.machine &&
        machine.processor != filter.machine) {
        return false;
    }
    if (filter.build.empty()) {
        return true;
    }
    for (const StoredExecutable& executable : comparison.executables) {
        if (names(executable, filter.build)) {
            return true;
        }
    }
    return false;
}

// The candidate's entry in `comparison` with its ratio and per-round estimate (a row's or the
// geometric mean's).
HistoryEntry entry_of(const StoredComparison& comparison, const StoredExecutable& candidate,
                      const std::optional<double>& ratio,
                      const std::optional<Estimate>& paired_ratio) {
    HistoryEntry entry;
    entry.comparison = comparison.id;
    entry.tag = comparison.tag;
    entry.created = comparison.session.created;
    entry.host = comparison.session.environment.host;
    entry.processor = comparison.session.environment.processor;
    entry.baseline = comparison.executables.front().name;
    entry.candidate = candidate.name;
    entry.instrument = comparison.session.instrument;
    entry.ratio = ratio;
    entry.paired_ratio = paired_ratio;
    entry.estimate = entry.paired_ratio ? std::optional(entry.paired_ratio->value) : ratio;
    return entry;
}

// Adds the verdict and its test, which the geometric mean's entries lack because they come
// straight from entry_of.
HistoryEntry row_entry(const StoredComparison& comparison, const StoredExecutable& candidate,
                       const StoredRow& row) {
    HistoryEntry entry = entry_of(comparison, candidate, row.ratio, row.paired_ratio);
    entry.verdict_test = verdict_test_of(row.verdict_test);
    entry.verdict = verdict_of(row.verdict);
    return entry;
}

// Each entry against the one before it of the same two builds on the same machine, measured with
// the same instrument: a ratio of two builds is a property of the machine as well, and the kernel
// runner's ratio (each call timed alone, both builds in one process) is not the whole runs'.
std::vector<std::string> series_key(const HistoryEntry& entry) {
    return {entry.baseline, entry.candidate, entry.host, instrument_name(entry.instrument)};
}

void mark_movements(std::vector<HistoryEntry>& entries) {
    std::map<std::vector<std::string>, const HistoryEntry*> previous;
    for (HistoryEntry& entry : entries) {
        const HistoryEntry*& before = previous[series_key(entry)];
        if (before != nullptr && before->paired_ratio && entry.estimate) {
            if (*entry.estimate > before->paired_ratio->high) {
                entry.moved = Movement::up;
            } else if (*entry.estimate < before->paired_ratio->low) {
                entry.moved = Movement::down;
            }
        }
        before = &entry;
    }
}

}  // namespace

bool same_series(const HistoryEntry& one, const HistoryEntry& other) {
    return series_key(one) == series_key(other);
}

History history_of(const std::string& store, const std::vector<StoredComparison>& stored,
                   const HistoryFilter& filter) {
    History history;
    history.store = store;
    history.filter = filter;
    history.stored = stored.size();
    std::vector<HistoryRow> rows(label_count + 1);
    for (std::size_t label = 0; label < label_count; ++label) {
        rows[label].label = report_labels[label];
    }
    rows[label_count].label = "geomean";
    for (const StoredComparison& comparison : stored) {
        if (comparison.executables.empty() || !shown(comparison, filter)) {
            continue;
        }
        bool any = false;
        for (const StoredExecutable& candidate : comparison.executables) {
            if (!candidate.against_baseline ||
                (!filter.build.empty() && !names(candidate, filter.build) &&
                 !names(comparison.executables.front(), filter.build))) {
                continue;
            }
            any = true;
            const StoredCandidate& against = *candidate.against_baseline;
            for (std::size_t label = 0; label < label_count; ++label) {
                rows[label].entries.push_back(
                    row_entry(comparison, candidate, against.rows[label]));
            }
            const StoredGeometricMean& mean = against.geometric_mean;
            rows[label_count].entries.push_back(
                entry_of(comparison, candidate, mean.ratio, mean.paired_ratio));
        }
        if (any) {
            history.shown.push_back(comparison.id);
        }
    }
    for (HistoryRow& row : rows) {
        mark_movements(row.entries);
    }
    history.rows = std::move(rows);
    return history;
}

LatestHistory latest_of(const History& history, std::size_t latest) {
    LatestHistory result{history, std::vector<OlderEntries>(history.rows.size())};
    if (history.shown.size() <= latest) {
        return result;
    }
    // The shown comparisons' entries follow one another in the same order in every row.
    const std::int64_t first_latest = history.shown[history.shown.size() - latest];
    for (std::size_t index = 0; index < history.rows.size(); ++index) {
        std::vector<HistoryEntry>& entries = result.latest.rows[index].entries;
        std::size_t cut = 0;
        while (cut < entries.size() && entries[cut].comparison != first_latest) {
            ++cut;
        }
        OlderEntries& older = result.older[index];
        older.comparisons = history.shown.size() - latest;
        older.entries = cut;
        for (std::size_t i = 0; i < cut; ++i) {
            const HistoryEntry& entry = entries[i];
            if (entry.verdict == Verdict::faster) {
                ++older.faster;
            } else if (entry.verdict == Verdict::slower) {
                ++older.slower;
            } else if (entry.verdict == Verdict::no_clear_difference) {
                ++older.no_clear_difference;
            }
            older.moved_up += entry.moved == Movement::up;
            older.moved_down += entry.moved == Movement::down;
            if (entry.estimate) {
                older.lowest = std::min(older.lowest.value_or(*entry.estimate), *entry.estimate);
                older.highest = std::max(older.highest.value_or(*entry.estimate), *entry.estimate);
            }
        }
        if (cut > 0) {
            older.first = entries.front().created;
            older.last = entries[cut - 1].created;
        }
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    return result;
}

HistorySummary summary_of(const History& history) {
    HistorySummary summary;
    if (history.shown.empty()) {
        return summary;
    }
    summary.comparison = history.shown.back();
    for (const HistoryRow& row : history.rows) {
        RowSummary line{row.label, {}};
        // The latest comparison's entries end the row, one per candidate.
        std::size_t first = row.entries.size();
        while (first > 0 && row.entries[first - 1].comparison == summary.comparison) {
            --first;
        }
        bool up = false;
        bool down = false;
        for (std::size_t i = first; i < row.entries.size(); ++i) {
            LatestEntry latest{row.entries[i], std::nullopt};
            for (std::size_t before = first; before-- > 0;) {
                if (same_series(row.entries[before], latest.entry)) {
                    latest.previous = row.entries[before];
                    break;
                }
            }
            up = up || latest.entry.moved == Movement::up;
            down = down || latest.entry.moved == Movement::down;
            if (latest.entry.verdict == Verdict::faster) {
                ++summary.faster;
            } else if (latest.entry.verdict == Verdict::slower) {
                ++summary.slower;
            } else if (latest.entry.verdict == Verdict::no_clear_difference) {
                ++summary.no_clear_difference;
            }
            line.latest.push_back(std::move(latest));
        }
        // A row of several candidates may have moved both ways.
        if (up) {
            summary.moved_up.push_back(row.label);
        }
        if (down) {
            summary.moved_down.push_back(row.label);
        }
        summary.rows.push_back(std::move(line));
    }
    return summary;
}
