#include "hot_loop_text.h"

#include <cstdio>

#include "disassembly_view.h"
#include "hot_loop.h"
#include "text.h"
#include "text_layout.h"

namespace {

// The format must hold exactly one conversion for a double, and since it arrives as a variable the
// compiler may not check it. A result longer than 47 characters is cut short instead of
// overrunning the buffer.
std::string printed(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string loop_ratio(double value) { return printed("%.2fx", value); }

// Takes a fraction, so 0.925 gives "92.5%". The bound_percent of a model is a percentage already
// and must not be passed through here.
std::string percent(double share) { return printed("%.1f%%", 100 * share); }

// What bounds the loop, as the subject of a sentence about the difference.
std::string bound_subject(LoopBound bound) {
    // The phrase ends in its verb so that ratios_text can go on with either "the difference" or
    // "part of the difference". A loop with no bound or an unknown one gets the general subject.
    switch (bound) {
        case LoopBound::dependency: return "the loop's dependency chain explains";
        case LoopBound::resource: return "the pressure on the loop's units explains";
        case LoopBound::none:
        case LoopBound::unknown: break;
    }
    return "the loop's own instructions explain";
}

// Starts with a comma because it continues the sentence of modelled_text. An unknown bound adds
// nothing, and the sentence then ends at its bracket.
std::string bound_text(const ModelledLoop& model) {
    // A bound_percent of 99.4 becomes " (99% of the cycles)".
    const std::string share = " (" + printed("%.0f", model.bound_percent) + "% of the cycles)";
    switch (model.bound) {
        // The chain's instructions are listed after a colon, which is dropped with them when the
        // chain is empty.
        case LoopBound::dependency:
            return ", bound by a dependency chain" + share +
                   (model.chain.empty() ? "" : ": " + joined(model.chain, ", "));
        case LoopBound::resource:
            return ", bound by the pressure on " + joined(model.resources, ", ") + share;
        case LoopBound::none: return ", no bottleneck: it issues as fast as the model's front end";
        case LoopBound::unknown: break;
    }
    return "";
}

// The start is printed in hexadecimal after the function's name: a start of 189 gives the name
// followed by "+0xbd".
std::string place(const HotLoopFigures& loop) { return loop.function + "+0x" + hex(loop.start); }

// The instruction of `function` at `address`, or null.
const Instruction* instruction_at(const Function& function, std::uint64_t address) {
    for (const Instruction& instruction : function.instructions) {
        if (instruction.address == address) {
            return &instruction;
        }
    }
    return nullptr;
}

}  // namespace

std::string loop_figure(double value) {
    return printed(value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
}

std::string modelled_text(const ModelledLoop& model) {
    // The figures are read only once the model is known to exist; otherwise its problem takes
    // their place.
    if (!model.modelled()) {
        return "not modelled: " + model.problem;
    }
    return loop_figure(model.cycles_per_iteration) +
           " cycles per iteration (its resources alone allow " +
           loop_figure(model.throughput_bound) + ")" + bound_text(model);
}

std::string model_fault_text(ModelFault fault, const ModelledLoop& model,
                             std::size_t instructions) {
    const std::string cycles =
        "llvm-mca gave " + printed("%g", model.cycles_per_iteration) + " cycles per iteration";
    const std::string each = " for the loop's " + std::to_string(instructions) + " instructions, ";
    switch (fault) {
        case ModelFault::cycles_not_positive: return cycles + ", not a finite positive number";
        case ModelFault::too_few_cycles:
            return cycles + each + "less than one cycle for every " +
                   printed("%.0f", 1 / fewest_cycles_per_instruction) +
                   ": no processor it models issues them that fast";
        case ModelFault::too_many_cycles:
            return cycles + each + "more than " + printed("%.0f", most_cycles_per_instruction) +
                   " for each: far more than any instruction it models takes";
        case ModelFault::bound_not_positive:
            return "llvm-mca gave a throughput bound of " + printed("%g", model.throughput_bound) +
                   " cycles per iteration, not a finite positive number";
        case ModelFault::share_not_a_percent:
            return "llvm-mca gave the loop's bound " + printed("%g", model.bound_percent) +
                   "% of the cycles, not a share from 0 to 100%";
        case ModelFault::none: break;
    }
    return "";
}

ModelledLoop worded_model(const LoopModel& judged, const ProgramCode& code,
                          const Function& function) {
    if (judged.fault != ModelFault::none) {
        ModelledLoop refused;
        refused.problem = model_fault_text(judged.fault, judged.model, judged.instructions);
        return refused;
    }
    ModelledLoop model = judged.model;
    for (const std::uint64_t address : judged.chain) {
        const Instruction* instruction = instruction_at(function, address);
        model.chain.push_back(
            "+0x" + hex(address - function.address) + " " +
            (instruction == nullptr ? "" : instruction_text(code, function, *instruction)));
    }
    return model;
}

std::string comparison_ticks_source() { return "the median of the comparison's net figures"; }

std::string sampled_ticks_source(const SampledTicks& ticks) {
    if (!ticks.sampled) {
        return "";
    }
    const std::string subtracted =
        std::to_string(static_cast<long long>(ticks.subtracted + 0.5)) + " ticks";
    if (ticks.in_runner) {
        return "ticks per call: the kernel runner's calls while it was sampled, less its empty "
               "span of " +
               subtracted;
    }
    return "ticks per call: the median of " + std::to_string(ticks.reports) +
           (ticks.reports == 1 ? " run" : " runs") + " under perf, less a counter reading of " +
           subtracted + " measured now";
}

std::string measured_text(const MeasuredLoop& measured) {
    if (!measured.measured()) {
        return "not measured: " + measured.problem;
    }
    // The share in brackets says how much of the call's ticks fall to the loop. It is held as a
    // fraction and scaled by percent, while the ticks per call are for the whole call and not for
    // the loop.
    return loop_figure(measured.iterations_per_call) + " iterations per call, " +
           loop_figure(measured.ticks_per_iteration) + " ticks per iteration (" +
           percent(measured.time_share) + " of " + format_ticks(measured.ticks_per_call) +
           " ticks per call)";
}

std::string loop_gap_text(const LoopRatios& ratios) {
    const std::string side = ratios.candidate_side ? "the candidate" : "the baseline";
    switch (ratios.gap) {
        case LoopGap::no_loop: return side + " has no hottest loop in the row";
        case LoopGap::not_modelled: return side + "'s loop was not modelled";
        case LoopGap::not_measured: return side + "'s loop was not measured";
        // This gap names the baseline whatever candidate_side says, because the ratios divide by
        // the baseline's cost and cannot be formed when that is zero.
        case LoopGap::costs_nothing: return "the baseline's loop costs nothing";
        case LoopGap::none: break;
    }
    return "";
}

std::string ratios_text(const LoopRatios& ratios) {
    if (!ratios.compared()) {
        return "no ratios: " + loop_gap_text(ratios);
    }
    // Both ratios come first, so a reader can check the verdict that follows. Ratios of 1.5 and 2
    // give "modelled 1.50x, measured 2.00x: ".
    const std::string figures = "modelled " + loop_ratio(ratios.modelled) + ", measured " +
                                loop_ratio(ratios.measured) + ": ";
    switch (ratios.agreement) {
        case LoopAgreement::alike: return figures + "the loops cost alike";
        case LoopAgreement::explained:
            return figures + bound_subject(ratios.bound) + " the difference";
        case LoopAgreement::partly:
            return figures + bound_subject(ratios.bound) +
                   " part of the difference; the rest is not the loop's own instructions";
        case LoopAgreement::beyond:
            return figures +
                   "the model expects a larger difference than was measured; what it leaves "
                   "out (memory, the branches' prediction) evens part of it out";
        // An unexplained difference leaves the switch for the last return, which points away from
        // the loop's instructions.
        case LoopAgreement::unexplained: break;
    }
    return figures + "not the loop's own instructions; look at memory or placement";
}

std::string hot_loop_legend(const HotLoops& loops) {
    // With no processor named, its reason is left out too, so the sentence runs straight on to the
    // iterations.
    const std::string processor = loops.processor.empty() ? ""
                                                          : " for -mcpu=" + loops.processor + " (" +
                                                                loops.processor_reason + ")";
    return "cycles: llvm-mca's model of the loop's instructions" + processor + ", " +
           std::to_string(mca_iterations) +
           " iterations in a row, core cycles per iteration, nothing of the caches or of the "
           "branches' "
           "prediction. iterations: the passes through its branch back per call, counted by "
           "callgrind. ticks: the row's net ticks per call times the loop's share of its time "
           "samples, over the iterations. The counter ticks at a fixed rate, not with the core's "
           "clock: compare the two builds' ratios, never a tick with a cycle. The ratios are of "
           "the loop's cost per call (per iteration times iterations).";
}

// The list must not be empty, its first element is taken as the baseline, and every loops pointer
// must be set, since all are dereferenced unchecked.
Table hot_loop_table(const std::vector<NamedLoops>& executables) {
    Table table;
    table.name = "loops";
    table.heading = "The hottest loop of each row, modelled and measured";
    table.before = {
        "the hottest loop of each row: its cycles per iteration modelled by llvm-mca, "
        "beside its iterations per call and ticks per iteration measured"};
    table.groups = {{"", {{"label", Align::left}}}};
    for (const NamedLoops& executable : executables) {
        // At this point only the label's group has been added when the first executable comes, so
        // a size of 1 marks the baseline. Another group put in before the loop would break that
        // test.
        table.groups.push_back({executable.name + (table.groups.size() == 1 ? " (baseline)" : ""),
                                {{"loop", Align::left}, {"cycles"}, {"iterations"}, {"ticks"}}});
    }
    std::vector<std::string> notes;
    for (std::size_t label = 0; label < label_count; ++label) {
        Row row;
        row.cells = {{report_labels[label], ""}};
        for (const NamedLoops& executable : executables) {
            const HotLoopFigures& loop = executable.loops->rows[label];
            // found() is tested first, so a missing loop shows "-" in its columns whatever its
            // other fields hold. Model and measurement are judged apart, as one can fail without
            // the other.
            const bool modelled = loop.found() && loop.model.modelled();
            const bool measured = loop.found() && loop.measured.measured();
            row.cells.push_back({loop.found() ? place(loop) : "-", ""});
            row.cells.push_back(
                {modelled ? loop_figure(loop.model.cycles_per_iteration) : "-", ""});
            row.cells.push_back(
                {measured ? loop_figure(loop.measured.iterations_per_call) : "-", ""});
            row.cells.push_back(
                {measured ? loop_figure(loop.measured.ticks_per_iteration) : "-", ""});
            const std::string who =
                std::string(report_labels[label]) + ", " + executable.name + ": ";
            // The four cells are already in the row by now. Leaving the loop body any earlier
            // would shift the cells of the executables that follow into the wrong columns.
            if (!loop.found()) {
                continue;  // the time table says why a row has no samples
            }
            if (!modelled) {
                notes.push_back(who + modelled_text(loop.model) + ".");
            }
            if (!measured) {
                notes.push_back(who + measured_text(loop.measured) + ".");
            }
        }
        table.rows.push_back(row);
        // Each candidate is compared with the first executable, not with its neighbour. A pair
        // that cannot be compared adds no note here.
        for (std::size_t i = 1; i < executables.size(); ++i) {
            const LoopRatios ratios =
                compare_loops(executables[0].loops->rows[label], executables[i].loops->rows[label]);
            if (ratios.compared()) {
                notes.push_back(std::string(report_labels[label]) + ", " + executables[i].name +
                                " against " + executables[0].name + ": " + ratios_text(ratios) +
                                ".");
            }
        }
    }
    // The legend is made from the first executable's loops alone, so the processor it names stands
    // for the whole table. The notes follow it in the order of the labels.
    table.after = {hot_loop_legend(*executables.front().loops)};
    table.after.insert(table.after.end(), notes.begin(), notes.end());
    return table;
}

// Expects two sides, the baseline's first: names, sides and each row's measurements are read by
// the same index, and the comparison takes indexes 0 and 1. The models are printed once, then the
// measurements for each row.
std::string disassembly_loops_text(const DisassemblyLoops& loops, std::size_t width) {
    std::string text =
        "\n" + wrap("model of each side's hottest loop: llvm-mca" +
                        (loops.processor.empty() ? ""
                                                 : " for -mcpu=" + loops.processor + " (" +
                                                       loops.processor_reason + ")") +
                        ", " + std::to_string(mca_iterations) +
                        " iterations in a row, in core cycles, nothing of the caches or of "
                        "the branches' prediction:",
                    width, "", "  ");
    for (std::size_t side = 0; side < loops.sides.size(); ++side) {
        const HotLoopFigures& loop = loops.sides[side];
        text += wrap(loops.names[side] + ": " +
                         (loop.found() ? place(loop) + " to +0x" + hex(loop.end) + ", " +
                                             modelled_text(loop.model)
                                       : "none, " + loop.problem),
                     width, "  ", "    ");
    }
    for (const DisassemblyLoops::Row& row : loops.rows) {
        // The source of the ticks is taken from the first side and printed for both, so each row
        // needs at least one measurement.
        const std::string& source = row.measured.front().ticks_source;
        text += wrap(std::string("measured in ") + report_labels[row.label] +
                         (source.empty() ? "" : " (" + source + ")") + ":",
                     width, "", "  ");
        // compare_loops wants model and measurement in one record, so each row gets its own copy
        // of the sides with its measurements put in. The caller's loops stay unchanged, and no
        // figure is carried from one row to the next.
        std::vector<HotLoopFigures> measured = loops.sides;
        for (std::size_t side = 0; side < measured.size(); ++side) {
            measured[side].measured = row.measured[side];
            // A side without a loop is passed over, as its reason was already given among the
            // models above.
            if (measured[side].found()) {
                text += wrap(loops.names[side] + ": " + measured_text(row.measured[side]), width,
                             "  ", "    ");
            }
        }
        const LoopRatios ratios = compare_loops(measured[0], measured[1]);
        if (ratios.compared()) {
            text += wrap(loops.names[1] + " against " + loops.names[0] + ": " +
                             ratios_text(ratios) + ".",
                         width, "  ", "    ");
        }
    }
    // The note on ticks is of use only when some row has been printed with them.
    if (!loops.rows.empty()) {
        text += wrap(
            "ticks: the counter's, at a fixed rate, not the core's cycles: compare the "
            "ratios, never a tick with a cycle; the ratios are of the loop's cost per call.",
            width, "", "  ");
    }
    return text;
}
