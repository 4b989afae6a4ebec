#include "saved_comparison.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#include "block_figures.h"
#include "json.h"
#include "recorded_text.h"
#include "report_format.h"
#include "round_plan.h"
#include "runner_settings.h"
#include "text_file.h"

namespace {

// A saved comparison of nine runs is about 20 KB, of 10000 runs of several executables a few MB.
constexpr std::size_t largest_saved_comparison = std::size_t{64} << 20;
// The most JSON values read from one. Each run of an executable is 15 (its eleven figures and
// their list, its reading cost, layout and padding), the rest of it under 2000: 150000 for an
// executable of 10000 runs, the most --runs takes, so that this takes six of them (910000 values,
// 130 MB once read). A build measured in the kernel runner adds 10 for each of its blocks (704 by
// default, 7040 values). No file of this many takes more than 175 MB read, where the 64 MiB of
// text alone could hold 30 million values, and take 4 GB.
constexpr std::size_t most_saved_values = 1000000;

using Type = JsonValue::Type;

// Folds a missing key and a value of the wrong type into null, so that one test covers both.
// Readers that must tell an absent part from a malformed one call find directly instead.
const JsonValue* member(const JsonValue& object, const char* key, Type type) {
    const JsonValue* value = object.find(key);
    return value != nullptr && value->type == type ? value : nullptr;
}

// Appends as it checks, so the strings before a wrong element are already in `into` when this
// returns false. Its callers then refuse the file, and the partial list goes with it.
bool string_list(const JsonValue* value, std::vector<std::string>& into) {
    if (value == nullptr || value->type != Type::array) {
        return false;
    }
    for (const JsonValue& element : value->array) {
        if (element.type != Type::string) {
            return false;
        }
        into.push_back(element.string);
    }
    return true;
}

bool figure(const JsonValue& value, std::uint32_t& into) {
    // JSON numbers are held as doubles, so range and wholeness are settled before the cast, which
    // is undefined for a value that does not fit. 12.5 fails because its floor is 12; 4294967295
    // is the largest that passes.
    if (value.type != Type::number || value.number < 0 || value.number > UINT32_MAX ||
        value.number != std::floor(value.number)) {
        return false;
    }
    into = static_cast<std::uint32_t>(value.number);
    return true;
}

// The baseline's layouts and the layout of each run, when it was measured over layouts (a file
// without them, or with both lists empty, ran the executable alone).
Status read_layouts(const JsonValue& saved, Program& program) {
    const JsonValue* layouts = saved.find("layouts");
    const JsonValue* run_layouts = saved.find("run_layouts");
    const auto empty = [](const JsonValue* list) {
        return list != nullptr && list->type == Type::array && list->array.empty();
    };
    // The two lists stand or fall together: both missing or both empty means no layouts, while one
    // without the other goes on to the failure below, even when the one present is empty.
    if ((layouts == nullptr && run_layouts == nullptr) || (empty(layouts) && empty(run_layouts))) {
        return {};
    }
    const Failure bad = failure(
        "its baseline's layouts are not a list of paths and offsets with "
        "one layout per run");
    if (layouts == nullptr || layouts->type != Type::array || run_layouts == nullptr ||
        run_layouts->type != Type::array || run_layouts->array.size() != program.runs.size()) {
        return bad;
    }
    for (const JsonValue& layout : layouts->array) {
        const bool object = layout.type == Type::object;
        const JsonValue* path = object ? member(layout, "path", Type::string) : nullptr;
        const JsonValue* offset = object ? member(layout, "offset", Type::number) : nullptr;
        // Up to 1e15 a double holds every whole number exactly, so the cast to 64 bits loses
        // nothing.
        if (path == nullptr || offset == nullptr || offset->number < 0 || offset->number > 1e15 ||
            offset->number != std::floor(offset->number)) {
            return bad;
        }
        // Never run: no identity to check.
        program.layouts.push_back({path->string, static_cast<std::uint64_t>(offset->number), {}});
    }
    for (const JsonValue& index : run_layouts->array) {
        // Checked against the layouts just read: with three of them, 0 to 2 pass and 3 does not.
        // An empty list of layouts beside a filled one of runs therefore fails at the first index.
        if (index.type != Type::number || index.number < 0 ||
            index.number >= static_cast<double>(program.layouts.size()) ||
            index.number != std::floor(index.number)) {
            return bad;
        }
        program.run_layouts.push_back(static_cast<std::size_t>(index.number));
    }
    return {};
}

// Each run's reading cost, where the file keeps them: one per run, or none at all.
Status read_run_costs(const JsonValue& saved, Program& program) {
    const JsonValue* costs = saved.find("run_reading_costs");
    if (costs == nullptr || (costs->type == Type::array && costs->array.empty())) {
        return {};
    }
    if (costs->type != Type::array || costs->array.size() != program.runs.size()) {
        return failure("its baseline's run reading costs are not one per run");
    }
    for (const JsonValue& cost : costs->array) {
        // Written as a negation so that a NaN is refused too: it compares false with everything,
        // and `cost.number < 0` would let it through.
        if (cost.type != Type::number || !(cost.number >= 0)) {
            return failure("a run reading cost of its baseline is not a number of ticks");
        }
        program.run_reading_costs.push_back(cost.number);
    }
    return {};
}

// The baseline's padding of each run and the SHA-256 of its file, where the file has them (one
// written before they were recorded has neither).
Status read_paddings_and_digest(const JsonValue& saved, Program& program) {
    const JsonValue* paddings = saved.find("run_paddings");
    if (paddings != nullptr && paddings->type == Type::array && !paddings->array.empty()) {
        if (paddings->array.size() != program.runs.size()) {
            return failure("its baseline's paddings are not one per run");
        }
        for (const JsonValue& padding : paddings->array) {
            if (padding.type != Type::number || padding.number < 0 ||
                padding.number > static_cast<double>(largest_padding) ||
                padding.number != std::floor(padding.number)) {
                return failure("a padding of its baseline is not a whole number of bytes up to " +
                               std::to_string(largest_padding));
            }
            program.run_paddings.push_back(static_cast<std::size_t>(padding.number));
        }
    } else if (paddings != nullptr && paddings->type != Type::array) {
        return failure("its baseline's paddings are not a list");
    }
    const JsonValue* digest = saved.find("sha256");
    if (digest != nullptr && digest->type == Type::string) {
        if (!is_sha256_digest(digest->string)) {
            return failure("its baseline's SHA-256 is not 64 lower-case hexadecimal digits");
        }
        program.sha256 = digest->string;
    } else if (digest != nullptr && digest->type != Type::null) {
        return failure("its baseline's SHA-256 is not a string");
    }
    return {};
}

// Each entry of a per-label array names its label and must stand in that label's place: an entry
// moved (by hand, by a script that sorted them) would give one row another's figures. `where`
// names the array in the file ("executables[0].counts.labels"); an array absent or not one is
// left to the part that reads it.
Status labelled_in_place(const JsonValue* list, const std::string& where) {
    if (list == nullptr || list->type != Type::array) {
        return {};
    }
    for (std::size_t index = 0; index < list->array.size(); ++index) {
        const JsonValue& entry = list->array[index];
        const JsonValue* label =
            entry.type == Type::object ? member(entry, "label", Type::string) : nullptr;
        const std::string name = where + "[" + std::to_string(index) + "]";
        if (index >= label_count) {
            return failure("its entry " + name + " is past the " + std::to_string(label_count) +
                           " labels");
        }
        if (label == nullptr) {
            return failure("its entry " + name + " has no label; " + quoted(report_labels[index]) +
                           " belongs there");
        }
        if (label->string != report_labels[index]) {
            return failure("its entry " + name + " is labelled " + quoted(label->string) +
                           " where " + quoted(report_labels[index]) + " belongs");
        }
    }
    return {};
}

// Every per-label array of the file, the parts --load does not read too: the file is taken only
// whole and sound.
Status labels_in_place(const JsonValue& root) {
    const JsonValue* executables = member(root, "executables", Type::array);
    for (std::size_t index = 0; executables != nullptr && index < executables->array.size();
         ++index) {
        const JsonValue& executable = executables->array[index];
        if (executable.type != Type::object) {
            continue;
        }
        const std::string where = "executables[" + std::to_string(index) + "].";
        const JsonValue* code = member(executable, "code", Type::object);
        const JsonValue* counts = member(executable, "counts", Type::object);
        const JsonValue* loops = member(executable, "hot_loops", Type::object);
        for (const Status& step :
             {labelled_in_place(executable.find("figures"), where + "figures"),
              labelled_in_place(code ? code->find("labels") : nullptr, where + "code.labels"),
              labelled_in_place(counts ? counts->find("labels") : nullptr, where + "counts.labels"),
              labelled_in_place(loops ? loops->find("labels") : nullptr,
                                where + "hot_loops.labels")}) {
            if (!step) {
                return step;
            }
        }
    }
    const JsonValue* comparisons = member(root, "comparisons", Type::array);
    for (std::size_t index = 0; comparisons != nullptr && index < comparisons->array.size();
         ++index) {
        const JsonValue& comparison = comparisons->array[index];
        const Status rows =
            labelled_in_place(comparison.type == Type::object ? comparison.find("rows") : nullptr,
                              "comparisons[" + std::to_string(index) + "].rows");
        if (!rows) {
            return rows;
        }
    }
    return {};
}

// Whether the file is of a schema --load reads.
bool known_schema(const std::string& schema) {
    if (schema == json_schema) {
        return true;
    }
    for (const char* earlier : earlier_json_schemas) {
        if (schema == earlier) {
            return true;
        }
    }
    return false;
}

std::string known_schemas() {
    std::string text = std::string("\"") + json_schema + "\"";
    for (std::size_t i = 0; i < std::size(earlier_json_schemas); ++i) {
        text += (i + 1 == std::size(earlier_json_schemas) ? " and \"" : ", \"") +
                std::string(earlier_json_schemas[i]) + "\"";
    }
    return text;
}

// The instrument the file's comparison measured with. A file of an earlier schema measured in
// whole runs, unless it was written by a ccbench-compare that measured in the kernel runner and
// did not yet keep its blocks: such a baseline has no placements to compare, and is refused.
Result<Instrument> saved_instrument(const JsonValue& root, bool current) {
    if (current) {
        const JsonValue* name = member(root, "instrument", Type::string);
        const std::optional<Instrument> instrument =
            name != nullptr ? instrument_named(name->string) : std::nullopt;
        if (!instrument) {
            return failure("its instrument is neither \"kernel_runner\" nor \"whole_runs\"");
        }
        return *instrument;
    }
    const JsonValue* stopped = member(root, "stopped", Type::string);
    const std::optional<StopReason> reason =
        stopped != nullptr ? stop_reason_named(stopped->string) : std::nullopt;
    if (reason == StopReason::runner_plan || reason == StopReason::runner_deadline) {
        return failure(
            "it was measured in the kernel runner by a ccbench-compare that did not save the "
            "runner's blocks, so its placements cannot be compared; measure its baseline again");
    }
    return Instrument::whole_runs;
}

// The file is a comparison of these labels with an executable in it: that executable.
Result<const JsonValue*> saved_executable(const JsonValue& root) {
    const JsonValue* schema = member(root, "schema", Type::string);
    if (schema == nullptr || !known_schema(schema->string)) {
        return failure("not a comparison written by ccbench-compare (\"schema\" is none of " +
                       known_schemas() + ")");
    }
    std::vector<std::string> labels;
    if (!string_list(root.find("labels"), labels) ||
        labels != std::vector<std::string>(report_labels.begin(), report_labels.end())) {
        return failure("its labels are not the eleven report labels");
    }
    const JsonValue* executables = member(root, "executables", Type::array);
    if (executables == nullptr || executables->array.empty() ||
        executables->array[0].type != Type::object) {
        return failure("it holds no executable");
    }
    const Status in_place = labels_in_place(root);
    if (!in_place) {
        return failure(in_place.error());
    }
    return &executables->array[0];
}

Status read_identity(const JsonValue& saved, Program& program) {
    const JsonValue* path = member(saved, "path", Type::string);
    const JsonValue* measured_at = member(saved, "measured_at", Type::string);
    const JsonValue* processor = member(saved, "processor", Type::string);
    const JsonValue* problem = member(saved, "build_record_problem", Type::string);
    if (path == nullptr || measured_at == nullptr || processor == nullptr || problem == nullptr ||
        !string_list(saved.find("compiler"), program.build.compiler) ||
        !string_list(saved.find("command_lines"), program.build.command_lines)) {
        return failure("its baseline lacks its path, build record, time or processor");
    }
    if (!is_utc_time(measured_at->string)) {
        return failure("its baseline's time (measured_at) is not a UTC time YYYY-MM-DDThh:mm:ssZ");
    }
    program.path = path->string;
    program.measured_at = measured_at->string;
    program.processor = processor->string;
    program.build.problem = problem->string;
    return {};
}

Status read_reading_cost(const JsonValue& saved, ReadingCost& into) {
    const JsonValue* cost = member(saved, "reading_cost", Type::object);
    // A missing reading_cost object makes both of its members null as well, so the single test
    // below covers the object, its members and their types.
    const JsonValue* pairs =
        cost == nullptr ? nullptr : member(*cost, "pairs_per_batch", Type::number);
    const JsonValue* batches = cost == nullptr ? nullptr : member(*cost, "batches", Type::array);
    if (pairs == nullptr || batches == nullptr || batches->array.empty() || pairs->number < 1 ||
        pairs->number > UINT32_MAX) {
        return failure("its baseline lacks the reading cost of its session");
    }
    into.pairs_per_batch = static_cast<std::uint32_t>(pairs->number);
    for (const JsonValue& batch : batches->array) {
        if (batch.type != Type::number || !(batch.number >= 0)) {
            return failure("a reading-cost batch of its baseline is not a number of ticks");
        }
        into.batches.push_back(batch.number);
    }
    return {};
}

Status read_runs(const JsonValue& saved, std::vector<Figures>& into) {
    const JsonValue* runs = member(saved, "runs", Type::array);
    // A baseline needs at least one run, unlike the layouts, paddings and run costs, which may be
    // absent.
    if (runs == nullptr || runs->array.empty()) {
        return failure("its baseline has no runs");
    }
    for (std::size_t run = 0; run < runs->array.size(); ++run) {
        const JsonValue& figures = runs->array[run];
        Figures values{};
        bool sound = figures.type == Type::array && figures.array.size() == label_count;
        // `sound` in the condition does two things: an array of the wrong length is never indexed,
        // and the first bad figure ends the loop. A run is stored whole or not at all.
        for (std::size_t label = 0; sound && label < label_count; ++label) {
            sound = figure(figures.array[label], values[label]);
        }
        if (!sound) {
            return failure("run " + std::to_string(run + 1) + " of its baseline is not " +
                           std::to_string(label_count) +
                           " figures (whole numbers from 0 to 4294967295)");
        }
        into.push_back(values);
    }
    return {};
}

// A count as JSON holds it: a whole number that a double represents exactly.
bool whole_count(const JsonValue* value, std::uint64_t& into) {
    // Beyond this limit doubles skip whole numbers: 2^53 + 1 has no double of its own, so a larger
    // count could not be relied on to the last digit.
    constexpr double exact_limit = 9007199254740992.0;  // 2^53
    if (value == nullptr || value->type != Type::number || !(value->number >= 0) ||
        value->number > exact_limit || value->number != std::floor(value->number)) {
        return false;
    }
    into = static_cast<std::uint64_t>(value->number);
    return true;
}

// The baseline's counts, when its comparison counted them; none (with the reason) when not.
Status read_counts(const JsonValue& saved, InstructionCounts& counts) {
    const JsonValue* value = saved.find("counts");
    // A comparison without counts is an ordinary case: the status is a success, and the reason
    // goes into counts.problem for whoever wants to show it.
    if (value == nullptr || value->type == Type::null) {
        counts.problem = "its saved comparison holds no counts";
        return {};
    }
    const JsonValue* problem = member(*value, "problem", Type::string);
    const JsonValue* simulated = value->type == Type::object ? value->find("simulated") : nullptr;
    const JsonValue* labels = member(*value, "labels", Type::array);
    // The list holds either every label or none. With none, the loop below does nothing and the
    // counts end up marked as not counted, with the saved problem as the reason.
    if (problem == nullptr || simulated == nullptr || simulated->type != Type::boolean ||
        labels == nullptr || (labels->array.size() != label_count && !labels->array.empty())) {
        return failure("the counts of its baseline are not one per label");
    }
    counts.problem = problem->string;
    counts.simulated = simulated->boolean;
    for (std::size_t label = 0; label < labels->array.size(); ++label) {
        const JsonValue& saved_count = labels->array[label];
        LabelCount& count = counts.labels[label];
        // The three miss counts are demanded only of simulated counts. Without simulation they are
        // not looked at, even if the file has them, and keep their initial values.
        const bool sound = saved_count.type == Type::object &&
                           whole_count(saved_count.find("calls"), count.calls) &&
                           whole_count(saved_count.find("instructions"), count.instructions) &&
                           (!counts.simulated ||
                            (whole_count(saved_count.find("branch_misses"), count.branch_misses) &&
                             whole_count(saved_count.find("l1_misses"), count.l1_misses) &&
                             whole_count(saved_count.find("ll_misses"), count.ll_misses)));
        if (!sound) {
            return failure(std::string("the counts of its baseline for ") + report_labels[label] +
                           " are not whole numbers");
        }
        // A count always has its kernel's calls (one without is never saved as counted), and its
        // instructions per call would read as 0.
        if (count.calls == 0) {
            return failure(std::string("the counts of its baseline for ") + report_labels[label] +
                           " are damaged: no call of its kernel");
        }
    }
    // Derived here instead of read from the file: a full list beside a non-empty problem still
    // gives false.
    counts.counted = !labels->array.empty() && counts.problem.empty();
    return {};
}

// A number of the hot loops: finite and not negative.
bool loop_number(const JsonValue& object, const char* key, double& into) {
    const JsonValue* value = member(object, key, Type::number);
    // The first comparison refuses negative numbers and NaN, the last one infinity, which would
    // pass as not negative.
    if (value == nullptr || !(value->number >= 0) || !std::isfinite(value->number)) {
        return false;
    }
    into = value->number;
    return true;
}

bool loop_string(const JsonValue& object, const char* key, std::string& into) {
    const JsonValue* value = member(object, key, Type::string);
    if (value == nullptr) {
        return false;
    }
    into = value->string;
    return true;
}

bool read_model(const JsonValue* saved, ModelledLoop& model) {
    std::string bound;
    const bool sound = saved != nullptr && saved->type == Type::object &&
                       loop_string(*saved, "problem", model.problem) &&
                       loop_number(*saved, "cycles_per_iteration", model.cycles_per_iteration) &&
                       loop_number(*saved, "throughput_bound", model.throughput_bound) &&
                       loop_string(*saved, "bound", bound) &&
                       loop_number(*saved, "bound_percent", model.bound_percent) &&
                       model.bound_percent <= 100 &&
                       string_list(saved->find("chain"), model.chain) &&
                       string_list(saved->find("resources"), model.resources);
    const Result<LoopBound> named = loop_bound_of_name(bound);
    if (!sound || !named) {
        return false;
    }
    model.bound = *named;
    return true;
}

bool read_measured(const JsonValue* saved, MeasuredLoop& measured) {
    // `time_share` is a fraction, not a percentage: 0.25 passes and 25 does not. The other numbers
    // have no upper limit beyond being finite.
    return saved != nullptr && saved->type == Type::object &&
           loop_string(*saved, "problem", measured.problem) &&
           loop_number(*saved, "iterations_per_call", measured.iterations_per_call) &&
           loop_number(*saved, "time_share", measured.time_share) && measured.time_share <= 1 &&
           loop_number(*saved, "ticks_per_call", measured.ticks_per_call) &&
           loop_number(*saved, "ticks_per_iteration", measured.ticks_per_iteration) &&
           loop_string(*saved, "ticks_source", measured.ticks_source);
}

// A loop found and modelled has a cost: cycles and a throughput bound above 0 (the tool writes
// none modelled without).
bool modelled_cost(const ModelledLoop& model) {
    return model.cycles_per_iteration > 0 && model.throughput_bound > 0;
}

// The baseline's hottest loops, modelled and measured, when its comparison sampled its runs.
Status read_hot_loops(const JsonValue& saved, std::optional<HotLoops>& into) {
    const JsonValue* value = saved.find("hot_loops");
    if (value == nullptr || value->type == Type::null) {
        return {};
    }
    const Failure bad = failure(
        "the hot loops of its baseline are not one per label, each with "
        "its place, its model and its measured figures");
    HotLoops loops;
    const JsonValue* labels = member(*value, "labels", Type::array);
    if (!loop_string(*value, "processor", loops.processor) ||
        !loop_string(*value, "processor_reason", loops.processor_reason) || labels == nullptr ||
        labels->array.size() != label_count) {
        return bad;
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        const JsonValue& saved_loop = labels->array[label];
        HotLoopFigures& loop = loops.rows[label];
        double start = 0;
        double end = 0;
        const bool sound =
            saved_loop.type == Type::object && loop_string(saved_loop, "problem", loop.problem) &&
            loop_string(saved_loop, "function", loop.function) &&
            loop_number(saved_loop, "start", start) && loop_number(saved_loop, "end", end) &&
            start <= end && end < 1e15 && start == std::floor(start) && end == std::floor(end) &&
            read_model(saved_loop.find("model"), loop.model) &&
            read_measured(saved_loop.find("measured"), loop.measured) &&
            (!loop.found() || !loop.model.modelled() || modelled_cost(loop.model));
        if (!sound) {
            return bad;
        }
        loop.start = static_cast<std::uint64_t>(start);
        loop.end = static_cast<std::uint64_t>(end);
    }
    into = std::move(loops);
    return {};
}

bool text_of(const JsonValue& object, const char* key, std::string& into,
             bool (*is)(const std::string&) = nullptr) {
    const JsonValue* value = member(object, key, Type::string);
    if (value == nullptr || (is != nullptr && !is(value->string))) {
        return false;
    }
    into = value->string;
    return true;
}

bool archive_of(const JsonValue* saved, KernelArchive& archive) {
    return saved != nullptr && saved->type == Type::object &&
           text_of(*saved, "path", archive.path) &&
           text_of(*saved, "sha256", archive.sha256, is_sha256_digest) &&
           text_of(*saved, "compiler", archive.compiler) &&
           text_of(*saved, "compiler_id", archive.compiler_id) &&
           text_of(*saved, "compiler_version", archive.compiler_version) &&
           text_of(*saved, "compiler_path", archive.compiler_path) &&
           text_of(*saved, "build_type", archive.build_type) &&
           text_of(*saved, "flags", archive.flags) &&
           text_of(*saved, "executable_sha256", archive.executable_sha256, is_sha256_digest);
}

// A whole number of the runner's that fits `most`.
template <typename T>
bool runner_count(const JsonValue& object, const char* key, T& into,
                  std::uint64_t most = std::numeric_limits<T>::max()) {
    std::uint64_t value = 0;
    if (!whole_count(object.find(key), value) || value > most) {
        return false;
    }
    into = static_cast<T>(value);
    return true;
}

bool label_of(const JsonValue& object, std::size_t& into) {
    const JsonValue* name = member(object, "label", Type::string);
    for (std::size_t label = 0; name != nullptr && label < label_count; ++label) {
        if (name->string == report_labels[label]) {
            into = label;
            return true;
        }
    }
    return false;
}

// The calls no interruption lengthened and their ticks: both or neither (a file written before
// they were kept), at least one call.
bool kept_of(const JsonValue& saved, MeasuredBlock& block) {
    if (saved.find("kept_calls") == nullptr && saved.find("kept_ticks") == nullptr) {
        return true;
    }
    return runner_count(saved, "kept_calls", block.kept_calls) && block.kept_calls > 0 &&
           runner_count(saved, "kept_ticks", block.kept_ticks);
}

bool block_of(const JsonValue& saved, MeasuredBlock& block) {
    return saved.type == Type::object && runner_count(saved, "slot", block.slot) &&
           label_of(saved, block.label) && runner_count(saved, "copy", block.copy) &&
           runner_count(saved, "calls", block.calls) && runner_count(saved, "ticks", block.ticks) &&
           runner_count(saved, "empty_spans", block.empty_spans) &&
           runner_count(saved, "empty_ticks", block.empty_ticks) &&
           runner_count(saved, "started", block.started) && kept_of(saved, block);
}

// The baseline's archive, copies and blocks where the kernel runner measured it, and ccbench's
// own figures from its whole run beside them; checked against its runs (block_figures.h).
Status read_runner(const JsonValue& saved, Instrument instrument, Program& program) {
    const JsonValue* value = saved.find("runner");
    const bool measured = value != nullptr && value->type != Type::null;
    if (measured != (instrument == Instrument::kernel_runner)) {
        return failure(measured ? "its baseline has blocks of the kernel runner in a comparison of "
                                  "whole runs"
                                : "its baseline has no blocks of the kernel runner in a "
                                  "comparison measured there");
    }
    const JsonValue* whole = saved.find("whole_run");
    if (whole != nullptr && whole->type != Type::null) {
        Figures figures{};
        bool sound = whole->type == Type::array && whole->array.size() == label_count;
        for (std::size_t label = 0; sound && label < label_count; ++label) {
            sound = figure(whole->array[label], figures[label]);
        }
        if (!sound) {
            return failure("its baseline's whole run is not " + std::to_string(label_count) +
                           " figures (whole numbers from 0 to 4294967295)");
        }
        program.whole_run = figures;
    }
    if (!measured) {
        return {};
    }
    RunnerBuild runner;
    const JsonValue* copies =
        value->type == Type::object ? member(*value, "copies", Type::array) : nullptr;
    const JsonValue* blocks =
        value->type == Type::object ? member(*value, "blocks", Type::array) : nullptr;
    if (!archive_of(value->type == Type::object ? value->find("archive") : nullptr,
                    runner.archive)) {
        return failure(
            "its baseline's kernel archive is not a path, its SHA-256, its compiler, build type "
            "and flags, and its executable's SHA-256");
    }
    if (copies == nullptr || copies->array.empty() || copies->array.size() > most_placements ||
        blocks == nullptr) {
        return failure("its baseline's copies in the kernel runner are not 1 to " +
                       std::to_string(most_placements) + ", with a list of blocks");
    }
    for (const JsonValue& saved_copy : copies->array) {
        RunnerCopy copy;
        copy.copy = runner.copies.size();
        if (saved_copy.type != Type::object || !runner_count(saved_copy, "offset", copy.offset) ||
            !runner_count(saved_copy, "address", copy.address)) {
            return failure(
                "a copy of its baseline in the kernel runner lacks its offset or address");
        }
        runner.copies.push_back(copy);
    }
    for (const JsonValue& saved_block : blocks->array) {
        MeasuredBlock block;
        if (!block_of(saved_block, block)) {
            return failure("block " + std::to_string(runner.blocks.size()) +
                           " of its baseline in the kernel runner is not its slot, label, copy, "
                           "calls, ticks, empty spans and start, each a whole number, with its "
                           "kept calls (at least one) and their ticks or neither");
        }
        runner.blocks.push_back(block);
    }
    program.runner = std::move(runner);
    const std::string problem = restore_block_figures(program);
    if (!problem.empty()) {
        return failure("its baseline is damaged: " + problem);
    }
    return {};
}

Result<LoadedProgram> read_baseline(const JsonValue& root) {
    const Result<const JsonValue*> saved = saved_executable(root);
    if (!saved) {
        return failure(saved.error());
    }
    LoadedProgram loaded;
    Program& program = loaded.program;
    for (const Status& step :
         {read_identity(**saved, program), read_reading_cost(**saved, program.reading_cost),
          read_runs(**saved, program.runs), read_counts(**saved, loaded.findings.counts),
          read_hot_loops(**saved, loaded.findings.hot_loops)}) {
        if (!step) {
            return failure(step.error());
        }
    }
    // After the runs, whose number the layouts, paddings and run costs must match.
    for (const Status& step :
         {read_layouts(**saved, program), read_paddings_and_digest(**saved, program),
          read_run_costs(**saved, program)}) {
        if (!step) {
            return failure(step.error());
        }
    }
    // Last: its blocks are checked against everything above.
    const JsonValue* schema = member(root, "schema", Type::string);
    const Result<Instrument> instrument = saved_instrument(root, schema->string == json_schema);
    if (!instrument) {
        return failure(instrument.error());
    }
    const Status runner = read_runner(**saved, *instrument, program);
    if (!runner) {
        return failure(runner.error());
    }
    return loaded;
}

}  // namespace

Result<LoadedProgram> load_saved_baseline(const std::string& path) {
    const Result<std::string> text = read_text_file(path, largest_saved_comparison);
    if (!text) {
        return failure(path + ": " + text.error());
    }
    bool too_many = false;
    const Result<JsonValue> root = parse_json(*text, most_saved_values, too_many);
    if (too_many) {
        return failure(path + ": more than " + std::to_string(most_saved_values) +
                       " JSON values, more than a saved comparison holds (10000 runs, the most "
                       "--runs takes, of six executables); not read");
    }
    if (!root) {
        return failure(path + ": not valid JSON: " + root.error());
    }
    if (root->type != Type::object) {
        return failure(path + ": not a comparison written by ccbench-compare (not a JSON object)");
    }
    Result<LoadedProgram> loaded = read_baseline(*root);
    if (!loaded) {
        return failure(path + ": " + loaded.error());
    }
    loaded->program.loaded_from = path;
    return loaded;
}
