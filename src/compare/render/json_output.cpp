#include "json_output.h"

#include "build_flags.h"
#include "count_text.h"
#include "hot_loop_text.h"
#include "json_writer.h"
#include "line_crossing.h"
#include "loop_figures.h"
#include "notes.h"
#include "stopping_rule.h"
#include "verdict_names.h"

namespace {

// Writes the value only, so the key has to come first.
void estimate(JsonWriter& out, const Estimate& value) {
    out.begin_object(true);
    out.key("value").number(value.value);
    out.key("low").number(value.low);
    out.key("high").number(value.high);
    out.key("confidence").number(value.confidence);
    out.end_object();
}

// The batches and their estimate are kept apart, so the caller must pass a matching pair: an
// executable's batches with that executable's estimate, or the session's batches with the
// comparison's.
void reading_cost(JsonWriter& out, const ReadingCost& cost, const Estimate& summary) {
    out.begin_object();
    out.key("pairs_per_batch").integer(cost.pairs_per_batch);
    out.key("batches").begin_array(true);
    for (const double batch : cost.batches) {
        out.number(batch);
    }
    out.end_array();
    out.key("estimate");
    estimate(out, summary);
    out.end_object();
}

void loops(JsonWriter& out, const std::vector<LoopSpan>& loops) {
    out.begin_array();
    for (const LoopSpan& loop : loops) {
        out.begin_object(true);
        out.key("function").string(loop.function);
        out.key("start").integer(loop.start);
        out.key("end").integer(loop.end);
        // Worked out here from the loop's span; the span itself does not carry it.
        out.key("crosses_line").boolean(crosses_line(loop));
        out.key("executed");
        // The test is on whether there is a count, not on the count, so a loop that ran 0 times is
        // written as 0 and null is left for a loop without a count.
        loop.executed ? out.integer(*loop.executed) : out.null();
        out.end_object();
    }
    out.end_array();
}

void placement(JsonWriter& out, const PlacementFigure& placement) {
    out.begin_object(true);
    out.key("layout_medians").begin_array(true);
    // A layout without a median still takes its place in the array, so the positions keep matching
    // the layouts.
    for (const std::optional<double>& median : placement.layout_medians) {
        out.optional_number(median);
    }
    out.end_array();
    out.key("spread").optional_number(placement.spread);
    out.key("p_value").number(placement.p_value);
    out.end_object();
}

// The unknown effect leaves the switch for the return at the end, which also covers a value
// outside the enumeration. row_placement, the only caller, has already written null for it.
const char* effect_text(PlacementEffect effect) {
    switch (effect) {
        case PlacementEffect::larger: return "larger";
        case PlacementEffect::holds: return "holds";
        case PlacementEffect::smaller: return "smaller";
        case PlacementEffect::unknown: break;
    }
    return "unknown";
}

void row_placement(JsonWriter& out, const RowPlacement& row) {
    // The numbers are held back along with the effect, so that a reader cannot take the spread or
    // p-value of an unknown effect for a finding.
    if (row.effect == PlacementEffect::unknown) {
        out.null();
        return;
    }
    out.begin_object(true);
    out.key("effect").string(effect_text(row.effect));
    out.key("widest").integer(row.widest);
    out.key("spread").number(row.spread);
    out.key("difference").number(row.difference);
    out.key("p_value").number(row.p_value);
    out.end_object();
}

// The placements the executable ran, and the one of each run.
void layouts(JsonWriter& out, const Program& program) {
    // These three keys go straight into the executable's object, so the caller writes no key
    // before the call. Run_layouts and run_paddings have their elements in the order of the runs:
    // a run_layouts of [0, 1, 0] says that the first and third run shared a placement.
    out.key("layouts").begin_array();
    for (const CodeLayout& layout : program.layouts) {
        out.begin_object(true);
        out.key("path").string(layout.path);
        out.key("offset").integer(layout.offset);
        out.end_object();
    }
    out.end_array();
    out.key("run_layouts").begin_array(true);
    for (const std::size_t layout : program.run_layouts) {
        out.integer(layout);
    }
    out.end_array();
    out.key("run_paddings").begin_array(true);
    for (const std::size_t padding : program.run_paddings) {
        out.integer(padding);
    }
    out.end_array();
}

void part(JsonWriter& out, const PartCode& part) {
    out.begin_object(true);
    out.key("name").string(part.name);
    out.key("clone").string(part.clone);
    out.key("bytes").integer(part.bytes);
    out.key("instructions").integer(part.instructions);
    out.key("vector_bits").integer(part.vector_bits);
    out.end_object();
}

void function(JsonWriter& out, const FunctionCode& function) {
    out.begin_object(true);
    out.key("name").string(function.name);
    // Derived and not stored: a function with no parts has no code of its own, and is reported as
    // inlined with an empty array of parts.
    out.key("inlined").boolean(function.parts.empty());
    out.key("bytes").integer(function.bytes);
    out.key("instructions").integer(function.instructions);
    out.key("vector_bits").integer(function.vector_bits);
    out.key("parts").begin_array();
    for (const PartCode& each : function.parts) {
        part(out, each);
    }
    out.end_array();
    out.key("calls").begin_array();
    for (const CallSites& call : function.calls) {
        out.begin_object();
        out.key("callee").optional_string(call.callee);
        out.key("sites").integer(call.sites);
        out.key("tail_sites").integer(call.tail_sites);
        out.end_object();
    }
    out.end_array();
    out.key("short_loops");
    loops(out, function.short_loops);
    out.end_object();
}

// What the executable's code was read as: null when the code was not looked at.
void code(JsonWriter& out, const std::optional<ExecutableCode>& code) {
    if (!code) {
        out.null();
        return;
    }
    out.begin_object();
    // The problem is written whether or not the code could be read, so the object keeps the same
    // keys in both cases.
    out.key("problem").string(code->problem);
    out.key("functions").begin_array();
    for (const FunctionCode& each : code->functions) {
        function(out, each);
    }
    out.end_array();
    out.key("labels").begin_array();
    // The test of read() sits in the loop's condition so that unread code still gives an array, an
    // empty one, and the labels' data is not touched.
    for (std::size_t label = 0; label < label_count && code->read(); ++label) {
        const LabelCode& label_code = code->labels[label];
        out.begin_object(true);
        out.key("label").string(report_labels[label]);
        out.key("bytes").integer(label_code.bytes);
        out.key("functions").strings(label_code.functions);
        out.key("short_loops");
        loops(out, label_code.short_loops);
        out.key("same_code_as").integer(code->label_identity[label]);
        out.end_object();
    }
    out.end_array();
    out.end_object();
}

// The array has label_count elements for every executable, unlike the labels of the code and the
// counts, which are empty when those could not be had.
void figures(JsonWriter& out, const Executable& executable) {
    out.begin_array();
    for (std::size_t label = 0; label < label_count; ++label) {
        const FigureSummary& figure = executable.figures[label];
        out.begin_object(true);
        out.key("label").string(report_labels[label]);
        out.key("median").number(figure.median);
        out.key("min").number(figure.min);
        out.key("max").number(figure.max);
        // The net figure is an estimate with its bounds, and the flag after it is a separate
        // finding from the summary, not worked out from the bounds here.
        out.key("net");
        estimate(out, figure.net);
        out.key("net_above_zero").boolean(figure.net_above_zero);
        out.key("placement");
        placement(out, figure.placement);
        out.end_object();
    }
    out.end_array();
}

// callgrind's counts per label: null when counting was not asked for.
void counts(JsonWriter& out, const InstructionCounts& counts) {
    // There are three outcomes. Not counted and no problem means counting was not asked for, and
    // gives null. Not counted with a problem gives the problem and an empty array of labels.
    // Counted gives the labels in full.
    if (!counts.counted && counts.problem.empty()) {
        out.null();
        return;
    }
    out.begin_object();
    out.key("problem").string(counts.problem);
    out.key("simulated").boolean(counts.simulated);
    out.key("labels").begin_array();
    for (std::size_t label = 0; label < label_count && counts.counted; ++label) {
        const LabelCount& count = counts.labels[label];
        out.begin_object(true);
        out.key("label").string(report_labels[label]);
        out.key("calls").integer(count.calls);
        out.key("instructions").integer(count.instructions);
        out.key("instructions_per_call").number(instructions_per_call(count));
        // The first pair spells out its type because the compiler deduces the element type of the
        // list from it; the later ones, in bare braces, are converted to that type.
        for (const auto& [name, value] :
             {std::pair<const char*, std::uint64_t>{"branch_misses", count.branch_misses},
              {"l1_misses", count.l1_misses},
              {"ll_misses", count.ll_misses}}) {
            out.key(name);
            // Misses come only from a simulation. Without one the stored number says nothing, and
            // null keeps it from being read as no misses at all.
            counts.simulated ? out.integer(value) : out.null();
        }
        out.end_object();
    }
    out.end_array();
    out.end_object();
}

// The hottest loop of each row, modelled and measured: null when the runs were not sampled.
void hot_loops(JsonWriter& out, const std::optional<HotLoops>& loops) {
    if (!loops) {
        out.null();
        return;
    }
    out.begin_object();
    out.key("processor").string(loops->processor);
    out.key("processor_reason").string(loops->processor_reason);
    out.key("labels").begin_array();
    for (std::size_t label = 0; label < label_count; ++label) {
        // A row without a loop is written with the same keys as the others, so its place in the
        // array still matches its label. The problem says why there is no loop, and has to be read
        // before the offsets.
        const HotLoopFigures& loop = loops->rows[label];
        out.begin_object();
        out.key("label").string(report_labels[label]);
        out.key("problem").string(loop.problem);
        out.key("function").string(loop.function);
        out.key("start").integer(loop.start);
        out.key("end").integer(loop.end);
        const ModelledLoop& model = loop.model;
        // The figures of the model, and of the measurement below, are written whatever their
        // problem says. A reader must look at the problem first, since the numbers beside it need
        // not be results.
        out.key("model").begin_object(true);
        out.key("problem").string(model.problem);
        out.key("cycles_per_iteration").number(model.cycles_per_iteration);
        out.key("throughput_bound").number(model.throughput_bound);
        out.key("bound").string(loop_bound_name(model.bound));
        out.key("bound_percent").number(model.bound_percent);
        out.key("chain").strings(model.chain);
        out.key("resources").strings(model.resources);
        out.end_object();
        const MeasuredLoop& measured = loop.measured;
        out.key("measured").begin_object(true);
        out.key("problem").string(measured.problem);
        out.key("iterations_per_call").number(measured.iterations_per_call);
        out.key("time_share").number(measured.time_share);
        out.key("ticks_per_call").number(measured.ticks_per_call);
        out.key("ticks_per_iteration").number(measured.ticks_per_iteration);
        out.key("ticks_source").string(measured.ticks_source);
        out.end_object();
        out.end_object();
    }
    out.end_array();
    out.end_object();
}

// A candidate's hottest loop of a row against the baseline's: null where either has no loops.
void loop_ratios(JsonWriter& out, const Executable& baseline, const Executable& candidate,
                 std::size_t label) {
    if (!baseline.findings.hot_loops || !candidate.findings.hot_loops) {
        out.null();
        return;
    }
    const LoopRatios ratios = compare_loops(baseline.findings.hot_loops->rows[label],
                                            candidate.findings.hot_loops->rows[label]);
    out.begin_object(true);
    out.key("problem").string(loop_gap_text(ratios));
    if (ratios.compared()) {
        out.key("modelled").number(ratios.modelled);
        out.key("measured").number(ratios.measured);
        out.key("agreement").string(agreement_name(ratios.agreement));
        out.key("bound").string(loop_bound_name(ratios.bound));
    } else {
        for (const char* name : {"modelled", "measured", "agreement", "bound"}) {
            out.key(name).null();
        }
    }
    out.end_object();
}

// A build measured in the kernel runner: its archive, its copies and its blocks; null for one
// measured in whole runs.
void runner_build(JsonWriter& out, const std::optional<RunnerBuild>& runner) {
    if (!runner) {
        out.null();
        return;
    }
    const KernelArchive& archive = runner->archive;
    out.begin_object();
    out.key("archive").begin_object();
    out.key("path").string(archive.path);
    out.key("sha256").string(archive.sha256);
    out.key("compiler").string(archive.compiler);
    out.key("compiler_id").string(archive.compiler_id);
    out.key("compiler_version").string(archive.compiler_version);
    out.key("compiler_path").string(archive.compiler_path);
    out.key("build_type").string(archive.build_type);
    out.key("flags").string(archive.flags);
    out.key("executable_sha256").string(archive.executable_sha256);
    out.end_object();
    out.key("copies").begin_array();
    for (const RunnerCopy& copy : runner->copies) {
        out.begin_object(true);
        out.key("offset").integer(copy.offset);
        out.key("address").integer(copy.address);
        out.end_object();
    }
    out.end_array();
    out.key("blocks").begin_array();
    for (const MeasuredBlock& block : runner->blocks) {
        out.begin_object(true);
        out.key("slot").integer(block.slot);
        out.key("label").string(block.label < label_count ? report_labels[block.label] : "");
        out.key("copy").integer(block.copy);
        out.key("calls").integer(block.calls);
        out.key("ticks").integer(block.ticks);
        out.key("empty_spans").integer(block.empty_spans);
        out.key("empty_ticks").integer(block.empty_ticks);
        out.key("started").integer(block.started);
        // A block measured before the kept calls were told apart (a loaded baseline's) has none.
        if (block.kept_calls > 0) {
            out.key("kept_calls").integer(block.kept_calls);
            out.key("kept_ticks").integer(block.kept_ticks);
        }
        out.end_object();
    }
    out.end_array();
    out.end_object();
}

// A stored build measured again from its kernel archive: where it was stored, and its medians
// then; null for any other.
void stored_build(JsonWriter& out, const Executable& executable) {
    const std::optional<StoredBuild>& stored = executable.program.stored;
    if (!stored) {
        out.null();
        return;
    }
    out.begin_object();
    out.key("store").string(stored->store);
    out.key("comparison").integer(static_cast<std::uint64_t>(stored->comparison));
    out.key("tag").string(stored->tag);
    out.key("created").string(stored->created);
    out.key("host").string(stored->host);
    out.key("name").string(stored->name);
    out.key("then").begin_array(true);
    if (executable.then) {
        for (const double median : *executable.then) {
            out.number(median);
        }
    }
    out.end_array();
    out.end_object();
}

void executable(JsonWriter& out, const Executable& executable) {
    const Program& program = executable.program;
    out.begin_object();
    out.key("role").string(role_name(executable.role));
    out.key("path").string(program.path);
    out.key("sha256").optional_string(program.sha256);
    out.key("compiler").strings(program.build.compiler);
    out.key("command_lines").strings(program.build.command_lines);
    out.key("flags").string(common_flags(program.build.command_lines));
    out.key("build_record_problem").string(program.build.problem);
    out.key("loaded_from").optional_string(program.loaded_from);
    out.key("measured_at").string(program.measured_at);
    out.key("processor").string(program.processor);
    out.key("reading_cost");
    reading_cost(out, program.reading_cost, executable.reading_cost);
    out.key("runs").begin_array();
    for (const Figures& run : program.runs) {
        out.begin_array(true);
        for (const std::uint32_t figure : run) {
            out.integer(figure);
        }
        out.end_array();
    }
    out.end_array();
    out.key("run_reading_costs").begin_array(true);
    for (const double cost : program.run_reading_costs) {
        out.number(cost);
    }
    out.end_array();
    layouts(out, program);
    out.key("code");
    code(out, executable.code);
    out.key("counts");
    counts(out, executable.findings.counts);
    out.key("hot_loops");
    hot_loops(out, executable.findings.hot_loops);
    out.key("runner");
    runner_build(out, program.runner);
    out.key("whole_run");
    if (program.whole_run) {
        out.begin_array(true);
        for (const std::uint32_t figure : *program.whole_run) {
            out.integer(figure);
        }
        out.end_array();
    } else {
        out.null();
    }
    out.key("stored");
    stored_build(out, executable);
    out.key("not_measured_again").optional_string(program.not_measured_again);
    out.key("figures");
    figures(out, executable);
    out.end_object();
}

void paired_test(JsonWriter& out, const std::optional<SwapTest>& test) {
    if (!test) {
        out.null();
        return;
    }
    out.begin_object(true);
    // On a log scale, so 0 stands for a ratio of 1, and a negative value for a candidate that
    // takes fewer ticks.
    out.key("log_ratio").number(test->estimate);
    out.key("p_value").number(test->p_value);
    out.key("swaps").integer(test->swaps);
    out.key("exact").boolean(test->exact);
    out.end_object();
}

// The names are spelled out because readers of the document depend on them: an enumerator can be
// renamed in the code without changing the output, but a string here cannot. The last meaning
// shares the return after the switch, so every path returns a name.
const char* count_meaning_name(CountMeaning meaning) {
    switch (meaning) {
        case CountMeaning::same_code_no_tick_difference: return "same_code_no_tick_difference";
        case CountMeaning::same_count_no_tick_difference: return "same_count_no_tick_difference";
        case CountMeaning::same_work_no_tick_difference: return "same_work_no_tick_difference";
        case CountMeaning::work_difference_unseen: return "work_difference_unseen";
        case CountMeaning::not_the_compiler: return "not_the_compiler";
        case CountMeaning::same_count_tick_difference: return "same_count_tick_difference";
        case CountMeaning::same_work_tick_difference: return "same_work_tick_difference";
        case CountMeaning::latency_against_work: return "latency_against_work";
        case CountMeaning::mostly_latency: return "mostly_latency";
        case CountMeaning::mostly_instructions: return "mostly_instructions";
        case CountMeaning::ticks_less_than_work: break;
    }
    return "ticks_less_than_work";
}

// Whether both executables' code was read.
bool both_read(const Executable& baseline, const Executable& candidate) {
    return code_read(baseline.code) && code_read(candidate.code);
}

void row(JsonWriter& out, const Comparison& comparison, const Executable& executable,
         std::size_t label, std::optional<bool> same_code) {
    const RowComparison& row = executable.against_baseline->rows[label];
    const std::optional<CountWithTicks> counted = count_with_ticks(comparison, executable, label);
    out.begin_object(true);
    out.key("label").string(report_labels[label]);
    out.key("ratio").optional_number(row.ratio);
    out.key("u").number(row.test.u);
    out.key("p_value").number(row.test.p_value);
    out.key("exact").boolean(row.test.exact);
    out.key("paired_test");
    paired_test(out, row.paired_test);
    out.key("verdict_test").string(verdict_test_name(row.verdict_test));
    out.key("adjusted_p_value").number(row.adjusted_p_value);
    out.key("verdict").string(verdict_name(row.verdict));
    out.key("paired_ratio");
    optional_estimate(out, row.paired_ratio);
    out.key("net_ratio").optional_number(row.net_ratio);
    out.key("paired_net_ratio");
    optional_estimate(out, row.paired_net_ratio);
    out.key("same_code");
    same_code ? out.boolean(*same_code) : out.null();
    out.key("placement");
    row_placement(out, row.placement);
    out.key("count_ratio").optional_number(row.count_ratio);
    // The schema's name for it, which readers of the JSON know, though the code calls a counter
    // reading alone a reading.
    out.key("count_reading");
    counted ? out.string(count_meaning_name(counted->meaning)) : out.null();
    out.key("loop_ratios");
    loop_ratios(out, comparison.baseline(), executable, label);
    out.end_object();
}

// The index is a position in comparison.executables and must be that of a candidate, since
// against_baseline is dereferenced at once.
void candidate(JsonWriter& out, const Comparison& comparison, std::size_t index) {
    const Executable& executable = comparison.executables[index];
    const CandidateComparison& against = *executable.against_baseline;
    const bool code_known = both_read(comparison.baseline(), executable);
    out.begin_object();
    // The baseline is taken to be the first executable, which fits the loop in render_json that
    // starts at 1. Both numbers refer to positions in the document's "executables" array.
    out.key("baseline").integer(0);
    out.key("candidate").integer(index);
    out.key("paired").boolean(against.paired);
    out.key("can_reach_level").boolean(against.can_reach_level);
    out.key("rows").begin_array();
    for (std::size_t label = 0; label < label_count; ++label) {
        // The bool is wrapped in an optional because a plain bool and std::nullopt have no common
        // type for the conditional. The flags are only looked up when both codes were read.
        row(out, comparison, executable, label,
            code_known ? std::optional<bool>(executable.code->same_labels[label]) : std::nullopt);
    }
    out.end_array();
    // same_functions runs parallel to functions, so one index serves both. Without code the list
    // stays empty and is written as an empty array, not null; the rows' "same_code" is what tells
    // the two cases apart.
    std::vector<std::string> same;
    if (executable.code) {
        for (std::size_t f = 0; f < executable.code->functions.size(); ++f) {
            if (executable.code->same_functions[f]) {
                same.push_back(executable.code->functions[f].name);
            }
        }
    }
    out.key("same_code_functions").strings(same);
    const GeometricMean& mean = against.geometric_mean;
    out.key("geometric_mean").begin_object(true);
    out.key("ratio").optional_number(mean.ratio);
    out.key("paired_ratio");
    optional_estimate(out, mean.paired_ratio);
    out.key("net_ratio").optional_number(mean.net_ratio);
    out.key("net_labels").integer(mean.net_labels);
    out.end_object();
    out.end_object();
}

// What the warm-up's pace planned: null for a fixed number of rounds.
void budget(JsonWriter& out, const RoundBudget& budget) {
    // An empty list of looks is the sign that no budget was planned; a budget of 0 rounds would
    // not be recognised by it.
    if (budget.looks.empty()) {
        out.null();
        return;
    }
    out.begin_object();
    out.key("rounds").integer(budget.rounds);
    out.key("seconds").number(budget.seconds);
    out.key("round_seconds").number(budget.round_seconds);
    out.key("max_time_asked").boolean(budget.asked);
    out.key("layouts").integer(budget.layouts);
    out.key("layouts_found").integer(budget.layouts_found);
    out.key("looks").begin_array(true);
    for (const unsigned look : budget.looks) {
        out.integer(look);
    }
    out.end_array();
    out.key("look_levels").begin_array(true);
    for (const double share : budget.shares) {
        // Each look's share of the family error becomes a level of its own: if the family error
        // were 0.05, a share of 0.2 would give a level of 0.01.
        out.number(family_error * share);
    }
    out.end_array();
    out.key("verdict_rounds").integer(budget.verdict_rounds);
    out.end_object();
}

// What the kernel runner planned and ran: null where it did not measure.
void runner_session(JsonWriter& out, const std::optional<RunnerSession>& runner) {
    if (!runner) {
        out.null();
        return;
    }
    out.begin_object();
    out.key("sha256").string(runner->sha256);
    out.key("placements").integer(runner->placements);
    out.key("sweeps").integer(runner->sweeps);
    out.key("ticks_per_second").number(runner->ticks_per_second);
    out.key("planned_seconds").number(runner->planned_seconds);
    out.key("deadline_seconds").number(runner->deadline_seconds);
    out.key("block_seconds").number(runner->block_seconds);
    out.key("slots_planned").integer(runner->slots_planned);
    out.key("slots_run").integer(runner->slots_run);
    out.key("stopped_at_deadline").boolean(runner->stopped_at_deadline);
    out.key("seconds").number(runner->seconds);
    out.end_object();
}

void session(JsonWriter& out, const Comparison& comparison) {
    const Session& session = comparison.session;
    out.key("schema").string(json_schema);
    out.key("created").string(session.created);
    out.key("processor").string(session.environment.processor);
    out.key("virtual_machine").boolean(session.environment.virtual_machine);
    out.key("hypervisor").string(session.environment.hypervisor);
    out.key("governors").strings(session.environment.governors);
    out.key("runs").integer(session.runs);
    out.key("timeout_seconds").number(session.timeout_seconds);
    out.key("layout_seed").integer(session.layout_seed);
    out.key("family_error").number(family_error);
    out.key("looks").integer(session.looks);
    out.key("level").number(family_error * session.look_share);
    out.key("stopped").string(stop_reason_name(session.stop_reason));
    out.key("floor").number(session.stopping.floor);
    out.key("target_width").number(session.stopping.target_width);
    out.key("max_seconds").number(session.stopping.max_seconds);
    out.key("budget");
    budget(out, session.budget);
    out.key("run_seconds").number(session.run_seconds);
    // The verdict benchmark's planted difference (--plant), in the last executable's calls.
    out.key("planted");
    if (session.runner && !session.runner->planted.empty()) {
        out.begin_array(true);
        for (const PlantedFactor& planted : session.runner->planted) {
            out.begin_object(true);
            out.key("label").string(report_labels[planted.label]);
            out.key("factor").number(planted.factor);
            out.end_object();
        }
        out.end_array();
    } else {
        out.null();
    }
    out.key("processor_pinned");
    if (session.processor_pinned >= 0) {
        out.integer(static_cast<std::uint64_t>(session.processor_pinned));
    } else {
        out.null();
    }
    out.key("processor_claim");
    if (session.processor_pinned >= 0) {
        out.string(processor_claim_name(session.processor_claim));
    } else {
        out.null();
    }
    out.key("instrument").string(instrument_name(session.instrument));
    out.key("runner");
    runner_session(out, session.runner);
    out.key("runner_fallbacks").begin_array();
    for (const RunnerFallback& fallback : session.runner_fallbacks) {
        out.begin_object(true);
        out.key("path").optional_string(fallback.path);
        out.key("reason").string(fallback.reason);
        out.end_object();
    }
    out.end_array();
    out.key("labels").strings(std::vector<std::string>(report_labels.begin(), report_labels.end()));
    out.key("reading_cost");
    if (session.reading_cost.batches.empty()) {
        out.null();
    } else {
        reading_cost(out, session.reading_cost, comparison.reading_cost);
    }
}

}  // namespace

// Outside the unnamed namespace, so other files can call it. The functions above use it before
// this definition, and rely on its declaration in a header.
void optional_estimate(JsonWriter& out, const std::optional<Estimate>& value) {
    if (value) {
        estimate(out, *value);
    } else {
        out.null();
    }
}

// The order of the calls is the order in the document. The executables come before the
// comparisons, which refer to them by position.
std::string render_json(const Comparison& comparison) {
    JsonWriter out;
    out.begin_object();
    session(out, comparison);
    out.key("executables").begin_array();
    for (const Executable& each : comparison.executables) {
        executable(out, each);
    }
    out.end_array();
    out.key("comparisons").begin_array();
    // Starts at 1 to pass over the baseline: three executables give two comparisons, with
    // candidates 1 and 2, and a baseline alone gives an empty array.
    for (std::size_t index = 1; index < comparison.executables.size(); ++index) {
        candidate(out, comparison, index);
    }
    out.end_array();
    out.key("notes").strings(comparison_notes(comparison));
    out.end_object();
    // Taken only after the outermost object is closed; before that the text would be an incomplete
    // document.
    return out.text();
}
