#include "hot_spot_section.h"

#include <algorithm>
#include <cstdio>

#include "hot_loop_text.h"
#include "text.h"
#include "text_layout.h"
#include "verdict_words.h"

namespace {

// The cells of one line of the table for one build: the loop line (row -1) or the i-th hottest
// instruction.
std::vector<Cell> side_cells(const RowHotSpots& spots, int row) {
    // A build without samples still fills its three columns: a dash on the loop line, blanks on
    // the instruction lines. Fewer cells would move the candidate's half of the line to the left.
    if (!spots.sampled()) {
        return {{"", ""}, {row < 0 ? "-" : "", ""}, {"", ""}};
    }
    if (row < 0) {
        if (!spots.loop.found) {
            return {{"hottest loop", ""}, {"none with samples", ""}, {"", ""}};
        }
        return {{"hottest loop", ""},
                {spots.loop.function + " +0x" + hex(spots.loop.start) + " to +0x" +
                     hex(spots.loop.end),
                 ""},
                {share_percent(spots.loop.samples, spots.time), ""}};
    }
    // The loop line has returned by now, so row is 0 or more and the cast cannot wrap. The build
    // with fewer instructions gets blanks: with 3 here and 5 on the other side, rows 3 and 4 are
    // blank on this side.
    const auto index = static_cast<std::size_t>(row);
    if (index >= spots.instructions.size()) {
        return {{"", ""}, {"", ""}, {"", ""}};
    }
    const HotInstruction& hot = spots.instructions[index];
    // The mark "instruction" makes the HTML writer set the text as code instead of using the mark
    // as a class.
    return {{hot.function + "+0x" + hex(hot.offset), ""},
            {hot.text, "instruction"},
            {share_percent(hot.samples, spots.time), ""}};
}

// "libc.so.6 malloc", "outside every function of the executable".
std::string place_text(const PlaceSamples& place) {
    // There is no default, so a compiler can warn about a kind without a case; a named place
    // leaves the switch and gives its own text.
    switch (place.kind) {
        case PlaceKind::outside_functions: return "outside every function of the executable";
        case PlaceKind::unknown: return "unknown";
        case PlaceKind::named: break;
    }
    return place.place;
}

// What one build's shares rest on: its row's samples, the places elsewhere, the measurement.
std::string basis(const std::string& name, const RowHotSpots& spots) {
    // Without samples there is nothing to divide by, so the build gets one short sentence: the
    // fixed text when no_samples is set, otherwise the problem it recorded.
    if (!spots.sampled()) {
        return name + ": none, " + (spots.no_samples ? "no samples landed in it" : spots.problem) +
               ".";
    }
    std::string text = name + ": " + std::to_string(spots.time) + " samples in the row";
    std::vector<std::string> functions;
    // A clone's suffix follows the function's name without a space, so the two read as one symbol.
    for (const FunctionTime& function : spots.functions) {
        functions.push_back(function.function + function.clone + " " +
                            share_percent(function.samples, spots.time));
    }
    text += functions.empty() ? "" : " (" + joined(functions, ", ") + ")";
    // Places are taken in the order they are stored and cut after three, so the words "most in"
    // depend on the largest standing first. Their shares are of the row's samples, as are those of
    // the functions, not of the samples elsewhere.
    if (spots.parts.elsewhere > 0) {
        std::vector<std::string> places;
        for (std::size_t i = 0; i < spots.parts.places.size() && i < 3; ++i) {
            places.push_back(place_text(spots.parts.places[i]) + " " +
                             share_percent(spots.parts.places[i].samples, spots.time));
        }
        text += "; elsewhere while it was measured " +
                share_percent(spots.parts.elsewhere, spots.time) + ", most in " +
                joined(places, ", ");
    }
    // The warning is for counts strictly below the limit; a row with exactly fewest_samples goes
    // without it.
    if (spots.time < fewest_samples) {
        text += "; fewer than " + std::to_string(fewest_samples) + " samples: rough shares";
    }
    return text +
           "; the measurement around the kernel (counter readings, refills), counted apart: " +
           std::to_string(spots.parts.measurement) + " samples.";
}

std::string side_title(const Executable& executable) {
    return executable.name + (executable.is_baseline() ? " (baseline)" : "");
}

// The cells of the loop's model and measured side for one build; none where it has no loops.
std::vector<Cell> loop_cells(const Executable& executable, std::size_t label, bool modelled) {
    if (!executable.findings.hot_loops || !executable.findings.hot_loops->rows[label].found()) {
        return {{"", ""}, {"", ""}, {"", ""}};
    }
    const HotLoopFigures& loop = executable.findings.hot_loops->rows[label];
    if (modelled) {
        return {{"modelled", ""},
                {loop.model.modelled()
                     ? loop_figure(loop.model.cycles_per_iteration) + " cycles per iteration"
                     : "-",
                 ""},
                {"", ""}};
    }
    return {{"measured", ""},
            {loop.measured.measured()
                 ? loop_figure(loop.measured.ticks_per_iteration) + " ticks per iteration"
                 : "-",
             ""},
            {"", ""}};
}

// What the hot loops' model and measurement say, under the table: each build's, then the ratios.
std::string loops_paragraph(const Executable& baseline, const Executable& candidate,
                            std::size_t label) {
    std::vector<std::string> parts;
    const HotLoopFigures* loops[2] = {nullptr, nullptr};
    const Executable* sides[2] = {&baseline, &candidate};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!sides[i]->findings.hot_loops) {
            continue;
        }
        const HotLoopFigures& loop = sides[i]->findings.hot_loops->rows[label];
        loops[i] = &loop;
        parts.push_back(sides[i]->name + "'s hottest loop" +
                        (loop.found()
                             ? ", " + loop.function + " +0x" + hex(loop.start) + " to +0x" +
                                   hex(loop.end) + ": " + modelled_text(loop.model) + "; " +
                                   measured_text(loop.measured)
                             : ": none, " + loop.problem) +
                        ".");
    }
    if (loops[0] != nullptr && loops[1] != nullptr) {
        const LoopRatios ratios = compare_loops(*loops[0], *loops[1]);
        if (ratios.compared()) {
            parts.push_back(
                candidate.name + " against " + baseline.name + ": " + ratios_text(ratios) +
                " (ticks are the counter's, not core cycles: only the ratios compare).");
        }
    }
    return joined(parts, " ");
}

Table row_table(const Executable& baseline, const Executable& candidate, std::size_t label) {
    const RowComparison& row = candidate.against_baseline->rows[label];
    const RowHotSpots& first = baseline.hot_spots->rows[label];
    const RowHotSpots& second = candidate.hot_spots->rows[label];
    Table table;
    table.name = "hot";
    table.heading = std::string(report_labels[label]) + ": " + candidate.name + " " +
                    verdict_text(row.verdict) +
                    (verdict_ratio(row) ? ", ratio " + format_ratio(*verdict_ratio(row)) : "");
    const std::vector<Column> columns = {{"where", Align::left},
                                         {"instruction", Align::left},
                                         {"time"}};
    table.groups = {{side_title(baseline), columns}, {side_title(candidate), columns}};
    // The loop line, then as many lines as the build with more hot instructions has.
    const std::size_t lines = std::max(first.instructions.size(), second.instructions.size());
    for (int line = -1; line < static_cast<int>(lines); ++line) {
        Row cells;
        cells.cells = side_cells(first, line);
        const std::vector<Cell> right = side_cells(second, line);
        cells.cells.insert(cells.cells.end(), right.begin(), right.end());
        table.rows.push_back(cells);
        if (line == -1 && (baseline.findings.hot_loops || candidate.findings.hot_loops)) {
            for (const bool modelled : {true, false}) {
                Row loop;
                loop.cells = loop_cells(baseline, label, modelled);
                const std::vector<Cell> other = loop_cells(candidate, label, modelled);
                loop.cells.insert(loop.cells.end(), other.begin(), other.end());
                table.rows.push_back(loop);
            }
        }
    }
    table.after = {basis(baseline.name, first) + " " + basis(candidate.name, second)};
    const std::string loops = loops_paragraph(baseline, candidate, label);
    if (!loops.empty()) {
        table.after.push_back(loops);
    }
    return table;
}

}  // namespace

// The limit is tested in integers, before any rounding: 1 of 2000 gives 1000 < 2000 and prints
// "<0.1%", while 2 of 2000 is not below and prints "0.1%". A part of exactly 0 prints "0%", so
// that no samples and very few stay distinct.
std::string share_percent(std::uint64_t part, std::uint64_t total) {
    if (total == 0) {
        return "-";
    }
    if (part * 1000 < total) {
        return part == 0 ? "0%" : "<0.1%";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%",
                  100.0 * static_cast<double>(part) / static_cast<double>(total));
    return text;
}

TableSection hot_spots_section(const Comparison& comparison) {
    TableSection section;
    section.heading = "Hot spots";
    const Executable& baseline = comparison.baseline();
    if (!baseline.hot_spots) {
        return section;
    }
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline || !candidate.hot_spots) {
            continue;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            if (candidate.against_baseline->rows[label].verdict != Verdict::no_clear_difference) {
                section.tables.push_back(row_table(baseline, candidate, label));
            }
        }
    }
    const ExecutableHotSpots& sampled = *sampling_of(comparison.executables);
    const bool runner = sampled.runner_seconds > 0;
    section.before = {
        "Where the time of each row with a clear verdict goes, from " +
        sampling_source(sampled.runs, sampled.runner_seconds) + ", apart from the " +
        (runner ? "blocks" : "runs") +
        " of the figures: the hottest loop of the row's kernel (the innermost loop that holds at "
        "least half of the loop around it) and its hottest instructions, each with its share of "
        "the samples taken in the row's functions and elsewhere while the row was measured (the "
        "PLT, libraries, the system). Samples in the measurement around the kernel are counted "
        "apart." +
        (runner ? ""
                : " Rows measured by one function in one stretch (cmin(0) and cmin(R)) share "
                  "their samples.")};
    // The model's legend once, from the first executable whose loops were modelled here.
    for (const Executable& executable : comparison.executables) {
        if (executable.findings.hot_loops && !executable.findings.hot_loops->processor.empty()) {
            section.before.push_back(hot_loop_legend(*executable.findings.hot_loops));
            break;
        }
    }
    return section;
}

std::string sampling_source(unsigned runs, double runner_seconds) {
    if (runner_seconds > 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", runner_seconds);
        return std::string(seconds) +
               " of each build's rows in the kernel runner under perf record -e cpu-clock";
    }
    return std::to_string(runs) + (runs == 1 ? " run" : " runs") +
           " of each executable under perf record -e cpu-clock";
}

const ExecutableHotSpots* sampling_of(const std::vector<Executable>& executables) {
    const ExecutableHotSpots* first = nullptr;
    for (const Executable& executable : executables) {
        if (!executable.hot_spots) {
            continue;
        }
        if (executable.hot_spots->runner_seconds > 0) {
            return &*executable.hot_spots;
        }
        if (first == nullptr) {
            first = &*executable.hot_spots;
        }
    }
    return first;
}
