#include "row_time_table.h"

#include <algorithm>
#include <utility>

#include "hot_spot_section.h"
#include "kernel_functions.h"

namespace {

using Part = std::pair<std::string, std::string>;  // function, clone suffix
// Each executable's hot spots, baseline first.
using AllRows = std::vector<const std::array<RowHotSpots, label_count>*>;

// The parts every executable's span of the row runs: the functions in the order the first that
// runs each reaches it, each with its own part first and its split parts under it.
std::vector<Part> row_parts(const AllRows& all, std::size_t label) {
    std::vector<std::string> functions;
    std::vector<Part> found;
    for (const auto* rows : all) {
        for (const FunctionTime& time : (*rows)[label].functions) {
            // A linear search keeps first-seen order, which decides the order of the lines.
            if (std::find(functions.begin(), functions.end(), time.function) == functions.end()) {
                functions.push_back(time.function);
            }
            if (std::find(found.begin(), found.end(), Part{time.function, time.clone}) ==
                found.end()) {
                found.push_back({time.function, time.clone});
            }
        }
    }
    std::vector<Part> parts;
    for (const std::string& function : functions) {
        // Two passes per function put its own part, with the empty clone suffix, first. Found as f
        // .cold, g, f, the parts come out as f, f .cold, g.
        for (const bool own : {true, false}) {
            for (const Part& part : found) {
                if (part.first == function && part.second.empty() == own) {
                    parts.push_back(part);
                }
            }
        }
    }
    return parts;
}

// A part's share and samples in one executable; "inlined" where it has no code of that function.
std::vector<std::string> part_cells(const RowHotSpots& spots, const Part& part) {
    // Without samples nothing can be told about inlining, so both cells are dashes.
    if (!spots.sampled()) {
        return {"-", "-"};
    }
    bool function_present = false;
    for (const FunctionTime& time : spots.functions) {
        // Noted for any part of the function, so that the fallback below can tell a function that
        // lacks just this part (a dash) from one with no part here at all (inlined).
        function_present = function_present || time.function == part.first;
        if (time.function == part.first && time.clone == part.second) {
            return {share_percent(time.samples, spots.time), std::to_string(time.samples)};
        }
    }
    return {function_present ? "-" : "inlined", "-"};
}

// Whether two labels' samples are one: in whole runs, one function measures both in one stretch.
bool shared(std::size_t label, std::size_t other, bool runner) {
    return !runner && std::string(label_measurements[other]) == label_measurements[label];
}

std::string label_text(std::size_t label, bool runner) {
    std::string text = report_labels[label];
    for (std::size_t other = label + 1; other < label_count; ++other) {
        if (shared(label, other, runner)) {
            text += ", " + std::string(report_labels[other]);
        }
    }
    return text;
}

void add_row(std::vector<Row>& rows, const AllRows& all, std::size_t label, bool runner) {
    bool first_line = true;
    const auto line = [&](const Cell& name, const auto& cells_of) {
        Row row;
        row.cells = {{first_line ? label_text(label, runner) : "", ""}, name};
        for (const auto* executable : all) {
            for (const std::string& text : cells_of((*executable)[label])) {
                row.cells.push_back({text, ""});
            }
        }
        rows.push_back(row);
        first_line = false;
    };
    for (const Part& part : row_parts(all, label)) {
        line(part.second.empty() ? Cell{part.first, ""} : Cell{part.second + " part", "part"},
             [&](const RowHotSpots& each) { return part_cells(each, part); });
    }
    line({"elsewhere", ""}, [](const RowHotSpots& each) -> std::vector<std::string> {
        if (!each.sampled()) {
            return {"-", "-"};
        }
        return {share_percent(each.parts.elsewhere, each.time),
                std::to_string(each.parts.elsewhere)};
    });
    line({"measurement (apart)", ""}, [](const RowHotSpots& each) -> std::vector<std::string> {
        return {"", each.sampled() ? std::to_string(each.parts.measurement) : "-"};
    });
}

}  // namespace

std::optional<Table> row_time_table(const std::vector<Executable>& executables) {
    if (executables.empty()) {
        return std::nullopt;
    }
    AllRows all;
    for (const Executable& executable : executables) {
        if (!executable.hot_spots) {
            return std::nullopt;
        }
        all.push_back(&executable.hot_spots->rows);
    }
    const ExecutableHotSpots& first = *sampling_of(executables);
    const bool runner = first.runner_seconds > 0;
    Table table;
    table.name = "times";
    table.heading = "Time of each row by function";
    table.before = {
        "time of each row by function: its share of the samples taken while the row "
        "was measured, from " +
        sampling_source(first.runs, first.runner_seconds)};
    table.groups = {{"", {{"label", Align::left}, {"function", Align::left}}}};
    for (const Executable& executable : executables) {
        table.groups.push_back({executable.name + (executable.is_baseline() ? " (baseline)" : ""),
                                {{"share"}, {"samples"}}});
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        if (label == 0 || !shared(label - 1, label, runner)) {
            add_row(table.rows, all, label, runner);
        }
    }
    std::string legend =
        "share: of the row's samples, in its functions and elsewhere; a part of a split function "
        "(.cold) on a line of its own; inlined: no code of its own in that executable, its time "
        "lies in its caller's. elsewhere: the PLT, libraries and the system while the row was "
        "measured. measurement: the samples in the row's measurement function around the kernel "
        "(the counter readings, the refill of a sort's input), counted apart and in no share.";
    legend += runner ? " In the kernel runner the measurement is its own code around the copy's "
                       "kernel, and every row is sampled in stretches of its own."
                     : " cmin(0) and cmin(R) are measured by one function in one stretch: their "
                       "samples are one.";
    for (const Executable& executable : executables) {
        const std::string& problem = executable.hot_spots->rows[0].problem;
        if (!problem.empty()) {
            legend += " " + executable.name + ": no samples, " + problem + ".";
        }
    }
    table.after = {legend};
    return table;
}
