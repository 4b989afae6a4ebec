#include "notes.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include "count_text.h"

#include "comparison.h"
#include "gate_notes.h"
#include "header.h"
#include "row_notes.h"
#include "text_layout.h"

namespace {

// Two significant digits, so that small values stay readable: 0.0079365 becomes 0.0079.
std::string probability(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", value);
    return text;
}

// In the kernel runner: the span's own cost, which every figure there includes, and the reading
// of ccbench's own figures beside them.
std::string span_cost_note(const Comparison& comparison) {
    const Estimate& span = comparison.baseline().reading_cost;
    const ReadingCost& blocks = comparison.baseline().program.reading_cost;
    std::string note =
        "in the kernel runner each call is timed alone between two readings of the counter fenced "
        "by lfence, with no CPUID (which a virtual machine traps): a span costs about " +
        format_ticks(span.value) + " ticks (the median of " +
        std::to_string(blocks.batches.size()) + " blocks' " +
        std::to_string(blocks.pairs_per_batch) +
        " empty spans), which every figure includes once and the net figures subtract";
    const Estimate& cost = comparison.reading_cost;
    if (!comparison.session.reading_cost.batches.empty()) {
        note +=
            "; ccbench's own figures, from one whole run of each executable, include one "
            "CPUID reading of about " +
            format_ticks(cost.value) + " ticks each";
    }
    return note;
}

std::string reading_cost_note(const Comparison& comparison) {
    if (comparison.session.runner) {
        return span_cost_note(comparison);
    }
    const Estimate& cost = comparison.reading_cost;
    const ReadingCost& batches = comparison.session.reading_cost;
    const auto [least, most] = std::minmax_element(batches.batches.begin(), batches.batches.end());
    std::string note = "one counter reading costs about " + format_ticks(cost.value) +
                       " ticks (the median of " + std::to_string(batches.batches.size()) +
                       " batches of " + std::to_string(batches.pairs_per_batch) +
                       " readings, one right before each run; " + format_ticks(*least) + " to " +
                       format_ticks(*most) + " over the rounds); every figure includes it once";
    const std::vector<Executable>& executables = comparison.executables;
    if (std::all_of(executables.begin(), executables.end(), [](const Executable& executable) {
            return executable.program.run_reading_costs.size() == executable.program.runs.size();
        })) {
        note += ", and each run's net figures subtract the batch measured right before it";
    }
    std::string dominated;
    for (const std::size_t label : comparison.reading_dominated_rows) {
        dominated += std::string(dominated.empty() ? "" : ", ") + report_labels[label];
    }
    if (!dominated.empty()) {
        note += "; it is more than half the baseline's figure in " + dominated +
                ": there the ratios say more about the reading than about the kernel (see the net "
                "figures)";
    }
    return note;
}

// Batches that fall into groups far apart, each lasting: the processor's state changed between
// them. A few batches apart from every lasting group are only counted.
std::string reading_groups_note(const Comparison& comparison) {
    const std::vector<double>& batches = comparison.session.reading_cost.batches;
    const std::vector<ReadingGroup>& states = comparison.reading_states;
    if (states.size() < 2) {
        return "";
    }
    std::string text;
    std::size_t in_states = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        text += std::string(i == 0                   ? ""
                            : i + 1 == states.size() ? " and "
                                                     : ", ") +
                "about " + format_ticks(states[i].median) + " (" +
                std::to_string(states[i].batches) + ")";
        in_states += states[i].batches;
    }
    const std::size_t apart = batches.size() - in_states;
    return "the reading-cost batches fall into " + std::to_string(states.size()) + " groups, " +
           text + " ticks a reading" +
           (apart > 0 ? ", " + std::to_string(apart) + " more apart from them" : "") +
           ": the processor's state changed between them, so the cost the net figures subtract, "
           "their median, is less certain than its interval says";
}

// A loaded executable measured in another state of the machine than this session's.
std::string machine_state_note(const Executable& loaded) {
    if (!loaded.other_state_cost_now) {
        return "";
    }
    const double then = loaded.reading_cost.value;
    const double now = *loaded.other_state_cost_now;
    return std::string(loaded.program.runner ? "an empty span of the kernel runner"
                                             : "one counter reading") +
           " cost " + format_ticks(then) + " ticks when " + loaded.program.path +
           " was measured and " + format_ticks(now) + " now (" + format_ratio(now / then) +
           " times as much): the machine was in another state then "
           "(another load on its host), which moves every figure, so the verdicts against it "
           "speak of the machine's two states as much as of the builds";
}

// A stored build measured again now from its archive: where it was stored, and what it lacks.
std::string stored_build_note(const Executable& executable) {
    const StoredBuild& stored = *executable.program.stored;
    return executable.name + " is " + stored.name + " of " + stored.store + ", comparison " +
           std::to_string(stored.comparison) +
           (stored.tag.empty() ? std::string() : " (tag " + stored.tag + ")") + ", measured " +
           stored.created +
           ": its kernel archive, kept in the store, was measured again now in the kernel runner "
           "beside the others, so its placements pair with theirs in one state of the machine; it "
           "has no executable here, so no whole run (its ccbench cell is empty), code or time "
           "samples" +
           (executable.findings.counts.counted
                ? std::string(" (its copy's instructions are counted "
                              "in the kernel runner)")
                : std::string(" or counts")) +
           ", and its figures then are in the then column";
}

// Where the tests cannot reach the level: the fewest runs of the test each candidate uses.
void too_few_runs_notes(const Comparison& comparison, std::vector<std::string>& notes) {
    std::set<std::pair<std::size_t, std::size_t>> told;
    const double share = comparison.session.look_share;
    for (const Executable& executable : comparison.executables) {
        if (!executable.against_baseline || !executable.against_baseline->too_few) {
            continue;
        }
        const CandidateComparison& candidate = *executable.against_baseline;
        const TooFewUnits& few = *candidate.too_few;
        const bool placements = few.placements;
        const std::size_t n = few.baseline;
        const std::size_t m = few.candidate;
        if (!told.insert({n, m}).second) {
            continue;
        }
        const std::string units = placements         ? " placements"
                                  : candidate.paired ? " rounds"
                                                     : " runs";
        notes.push_back(std::string(placements ? "too few placements" : "too few runs") +
                        " for the test: with " + std::to_string(n) +
                        (n == m ? "" : " and " + std::to_string(m)) + units +
                        " the smallest p-value it can give, " + probability(few.smallest_p_value) +
                        ", is not below " + probability(family_error * share) + "/" +
                        std::to_string(label_count) + " = " + probability(few.level) +
                        ", so no row can show a clear difference; use " +
                        (placements ? "--placements " : "--runs ") + std::to_string(few.needed) +
                        " or more");
    }
}

// One note for each executable whose code could not be read.
void add_code_notes(const std::vector<Executable>& executables, std::vector<std::string>& notes) {
    for (const Executable& executable : executables) {
        // Two different cases: an executable with no code entry gets no note, and one with an
        // entry that was not read has its problem quoted.
        if (executable.code && !executable.code->read()) {
            notes.push_back("no code sizes for " + executable.name + ": " +
                            executable.code->problem);
        }
    }
}

// One note for each executable that is an earlier one's file again, byte for byte: its code cells
// would tell it apart only by "=" in each.
void add_same_file_notes(const std::vector<Executable>& executables,
                         std::vector<std::string>& notes) {
    for (std::size_t later = 1; later < executables.size(); ++later) {
        const std::string& digest = executables[later].program.sha256;
        // Without a digest the loop does not run, so two executables that both lack one are not
        // called the same file.
        for (std::size_t earlier = 0; earlier < later && !digest.empty(); ++earlier) {
            if (executables[earlier].program.sha256 == digest) {
                notes.push_back(executables[later].name + " is the same file as " +
                                executables[earlier].name + ", byte for byte (SHA-256 " +
                                digest.substr(0, 16) +
                                "...): a difference between their figures comes from noise or "
                                "from where the code lies, not from the code");
                // One match is enough: of three identical files, the second and the third each get
                // one note, and both name the first.
                break;
            }
        }
    }
}

// One note for each layout variant found and not run.
void add_layout_notes(const std::vector<Executable>& executables, std::vector<std::string>& notes) {
    for (const Executable& executable : executables) {
        for (const LeftOutLayout& left : executable.program.left_out_layouts) {
            // The flag tells whether the reason concerns all the variants of the path or a single
            // one; only the single one gets the advice to rebuild.
            notes.push_back(left.all ? "the layout variants of " + left.path +
                                           " are not used: " + left.reason
                                     : left.path + " is left out of the layouts: " + left.reason +
                                           "; a variant of an older build? rebuild it");
        }
    }
}

// The machine's own: a virtual machine, a frequency governor other than "performance".
void add_machine_notes(const Environment& environment, std::vector<std::string>& notes) {
    if (environment.virtual_machine) {
        notes.push_back(
            "a virtual machine" +
            (environment.hypervisor.empty() ? std::string()
                                            : " (hypervisor \"" + environment.hypervisor + "\")") +
            ": a trapped CPUID makes each counter reading slow and uneven, and other guests share "
            "the processor");
    }
    for (const std::string& governor : environment.governors) {
        if (governor != "performance") {
            notes.push_back("frequency governor \"" + governor +
                            "\", not \"performance\": the cores' clock can change during a run "
                            "while the counter's rate stays fixed");
        }
    }
}

// Each stored build measured again, and each loaded executable: where from, and what that means.
void add_loaded_notes(const Comparison& comparison, std::vector<std::string>& notes) {
    const Environment& environment = comparison.session.environment;
    for (const Executable& executable : comparison.executables) {
        const Program& program = executable.program;
        if (program.stored) {
            notes.push_back(stored_build_note(executable));
        }
        if (program.loaded_from.empty()) {
            continue;
        }
        std::string note = program.path + " was loaded from " + program.loaded_from +
                           " (measured " + program.measured_at;
        if (program.processor != environment.processor) {
            note += " on another processor, " + program.processor;
        }
        note += program.runner
                    ? "): its blocks were measured in another kernel runner, so its placements "
                      "pair with none of the others' and no paired ratio is given"
                    : "): its runs did not alternate with the others, so the machine's drift is "
                      "not shared and no per-round ratio is given";
        notes.push_back(note);
        if (!program.not_measured_again.empty()) {
            notes.push_back(program.path + " was not measured again: " +
                            program.not_measured_again + "; its stored numbers stand instead");
        }
        const std::string state = machine_state_note(executable);
        if (!state.empty()) {
            notes.push_back(state);
        }
    }
}

}  // namespace

std::vector<std::string> comparison_notes(const Comparison& comparison) {
    std::vector<std::string> notes;
    const std::string planted = planted_text(comparison);
    if (!planted.empty()) {
        notes.push_back(planted + ": its differences there are made, not measured");
    }
    add_machine_notes(comparison.session.environment, notes);
    for (const RunnerFallback& fallback : comparison.session.runner_fallbacks) {
        notes.push_back(
            "measured in whole runs, not in the kernel runner: " +
            (fallback.path.empty() ? fallback.reason : fallback.path + ": " + fallback.reason));
    }
    // In the kernel runner the empty spans are the reading cost, with or without whole runs.
    if (!comparison.session.reading_cost.batches.empty() || comparison.session.runner) {
        notes.push_back(reading_cost_note(comparison));
    }
    const std::string groups = reading_groups_note(comparison);
    if (!groups.empty()) {
        notes.push_back(groups);
    }
    if (!comparison.session.pinning_problem.empty()) {
        notes.push_back("the runs are not pinned to one processor (" +
                        comparison.session.pinning_problem +
                        "): the scheduler may move a run, and the reading cost may come from "
                        "another processor than the runs");
    }
    const std::string shared = shared_processor_text(comparison.session);
    if (!shared.empty()) {
        notes.push_back(shared);
    }
    too_few_runs_notes(comparison, notes);
    add_loaded_notes(comparison, notes);
    add_same_file_notes(comparison.executables, notes);
    add_code_notes(comparison.executables, notes);
    for (const Executable& executable : comparison.executables) {
        const std::string missing = missing_counts_note(executable);
        if (!missing.empty()) {
            notes.push_back(missing);
        }
        for (const std::string& cache : executable.findings.counts.cache_notes) {
            notes.push_back("counts of " + executable.path() + ": " + cache);
        }
    }
    add_layout_notes(comparison.executables, notes);
    const std::vector<std::string> rows = row_notes(comparison);
    notes.insert(notes.end(), rows.begin(), rows.end());
    if (comparison.gate) {
        const std::vector<std::string> gate = gate_notes(*comparison.gate, comparison);
        notes.insert(notes.end(), gate.begin(), gate.end());
    }
    return notes;
}

ListSection notes_list(const Comparison& comparison) {
    // The list may be empty; markdown_list then writes no heading either.
    return {"", "Notes", comparison_notes(comparison)};
}
