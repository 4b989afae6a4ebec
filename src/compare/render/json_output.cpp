#include "json_output.h"

#include "json.h"
#include "line_crossing.h"

namespace {

// Builds one JSON text with two-space indentation, members one per line.
class Writer {
public:
    void open(const char* bracket) {
        text_ += bracket;
        ++depth_;
        first_ = true;
    }
    void close(const char* bracket) {
        --depth_;
        if (!first_) {
            newline();
        }
        text_ += bracket;
        first_ = false;
    }
    // Starts a member of an object ("key": ) or an element of an array (key empty).
    void item(const std::string& key = "") {
        if (!first_) {
            text_ += ",";
        }
        newline();
        first_ = false;
        if (!key.empty()) {
            text_ += json_string(key) + ": ";
        }
    }
    void raw(const std::string& value) { text_ += value; }
    void member(const std::string& key, const std::string& raw_value) {
        item(key);
        raw(raw_value);
    }
    std::string text() const { return text_ + "\n"; }

private:
    void newline() { text_ += "\n" + std::string(2 * static_cast<std::size_t>(depth_), ' '); }

    std::string text_;
    int depth_ = 0;
    bool first_ = true;
};

std::string boolean(bool value) { return value ? "true" : "false"; }

std::string optional_number(const std::optional<double>& value) {
    return value ? json_number(*value) : "null";
}

std::string strings(const std::vector<std::string>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ", ") + json_string(values[i]);
    }
    return text + "]";
}

std::string estimate(const Estimate& value) {
    return "{\"value\": " + json_number(value.value) + ", \"low\": " + json_number(value.low) +
           ", \"high\": " + json_number(value.high) +
           ", \"confidence\": " + json_number(value.confidence) + "}";
}

std::string optional_estimate(const std::optional<Estimate>& value) {
    return value ? estimate(*value) : "null";
}

void reading_cost(Writer& out, const ReadingCost& cost, const Estimate& summary) {
    out.open("{");
    out.member("pairs_per_batch", std::to_string(cost.pairs_per_batch));
    std::string batches = "[";
    for (std::size_t i = 0; i < cost.batches.size(); ++i) {
        batches += (i == 0 ? "" : ", ") + json_number(cost.batches[i]);
    }
    out.member("batches", batches + "]");
    out.member("estimate", estimate(summary));
    out.close("}");
}

std::string loops_json(const std::vector<LoopSpan>& loops) {
    std::string text = "[";
    for (std::size_t i = 0; i < loops.size(); ++i) {
        text += std::string(i == 0 ? "" : ", ") + "{\"function\": " + json_string(loops[i].function) +
                ", \"start\": " + std::to_string(loops[i].start) +
                ", \"end\": " + std::to_string(loops[i].end) +
                ", \"crosses_line\": " + boolean(crosses_line(loops[i])) + "}";
    }
    return text + "]";
}

std::string placement_json(const PlacementFigure& placement) {
    std::string medians = "[";
    for (std::size_t i = 0; i < placement.layout_medians.size(); ++i) {
        medians += (i == 0 ? "" : ", ") + optional_number(placement.layout_medians[i]);
    }
    return "{\"layout_medians\": " + medians + "], \"spread\": " +
           optional_number(placement.spread) + ", \"p_value\": " + json_number(placement.p_value) +
           "}";
}

const char* effect_text(PlacementEffect effect) {
    switch (effect) {
        case PlacementEffect::larger: return "larger";
        case PlacementEffect::holds: return "holds";
        case PlacementEffect::smaller: return "smaller";
        case PlacementEffect::unknown: break;
    }
    return "unknown";
}

std::string row_placement_json(const RowPlacement& row) {
    if (row.effect == PlacementEffect::unknown) {
        return "null";
    }
    return "{\"effect\": " + json_string(effect_text(row.effect)) +
           ", \"widest\": " + std::to_string(row.widest) +
           ", \"spread\": " + json_number(row.spread) +
           ", \"difference\": " + json_number(row.difference) +
           ", \"p_value\": " + json_number(row.p_value) + "}";
}

std::string part_json(const PartCode& part) {
    return "{\"name\": " + json_string(part.name) + ", \"clone\": " + json_string(part.clone) +
           ", \"bytes\": " + std::to_string(part.bytes) +
           ", \"instructions\": " + std::to_string(part.instructions) +
           ", \"vector_bits\": " + std::to_string(part.vector_bits) + "}";
}

// What the executable's code was read as: null when the code was not looked at.
void code(Writer& out, const Comparison& comparison, std::size_t index) {
    const CodeComparison& code = comparison.code;
    if (index >= code.executables.size()) {
        out.raw("null");
        return;
    }
    const ExecutableCode& executable = code.executables[index];
    out.open("{");
    out.member("problem", json_string(executable.problem));
    out.item("functions");
    out.open("[");
    for (std::size_t f = 0; f < executable.functions.size(); ++f) {
        const FunctionCode& function = executable.functions[f];
        std::string parts = "[";
        for (std::size_t i = 0; i < function.parts.size(); ++i) {
            parts += (i == 0 ? "" : ", ") + part_json(function.parts[i]);
        }
        std::string calls = "[";
        for (std::size_t i = 0; i < function.calls.size(); ++i) {
            const CallSites& call = function.calls[i];
            calls += std::string(i == 0 ? "" : ", ") + "{\"callee\": " +
                     (call.callee.empty() ? "null" : json_string(call.callee)) +
                     ", \"sites\": " + std::to_string(call.sites) +
                     ", \"tail_sites\": " + std::to_string(call.tail_sites) + "}";
        }
        out.item();
        out.raw("{\"name\": " + json_string(code.functions[f]) +
                ", \"inlined\": " + boolean(function.parts.empty()) +
                ", \"bytes\": " + std::to_string(function.bytes) +
                ", \"instructions\": " + std::to_string(function.instructions) +
                ", \"vector_bits\": " + std::to_string(function.vector_bits) +
                ", \"parts\": " + parts + "], \"calls\": " + calls +
                "], \"short_loops\": " + loops_json(function.short_loops) + "}");
    }
    out.close("]");
    out.item("labels");
    out.open("[");
    for (std::size_t label = 0; label < label_count && executable.problem.empty(); ++label) {
        const LabelCode& label_code = executable.labels[label];
        out.item();
        out.raw("{\"label\": " + json_string(report_labels[label]) +
                ", \"bytes\": " + std::to_string(label_code.bytes) +
                ", \"functions\": " + strings(label_code.functions) +
                ", \"short_loops\": " + loops_json(label_code.short_loops) + "}");
    }
    out.close("]");
    out.close("}");
}

// Whether the candidate's code for the row is the baseline's; null when either's is unknown.
std::string same_code_json(const Comparison& comparison, std::size_t candidate, std::size_t label) {
    const CodeComparison& code = comparison.code;
    if (candidate >= code.executables.size() || !code.executables[0].problem.empty() ||
        !code.executables[candidate].problem.empty()) {
        return "null";
    }
    return boolean(code.same_labels[candidate][label]);
}

void program(Writer& out, const Comparison& comparison, std::size_t index) {
    const Program& program = comparison.programs[index];
    out.open("{");
    out.member("role", json_string(index == 0 ? "baseline" : "candidate"));
    out.member("path", json_string(program.path));
    out.member("compiler", strings(program.build.compiler));
    out.member("command_lines", strings(program.build.command_lines));
    out.member("flags", json_string(common_flags(program.build.command_lines)));
    out.member("build_record_problem", json_string(program.build.problem));
    out.member("loaded_from",
               program.loaded_from.empty() ? "null" : json_string(program.loaded_from));
    out.member("measured_at", json_string(program.measured_at));
    out.member("processor", json_string(program.processor));
    out.item("reading_cost");
    reading_cost(out, program.reading_cost, comparison.reading_costs[index]);
    out.item("runs");
    out.open("[");
    for (const Figures& run : program.runs) {
        std::string line = "[";
        for (std::size_t label = 0; label < label_count; ++label) {
            line += (label == 0 ? "" : ", ") + std::to_string(run[label]);
        }
        out.item();
        out.raw(line + "]");
    }
    out.close("]");
    std::string layouts = "[";
    for (std::size_t i = 0; i < program.layouts.size(); ++i) {
        layouts += std::string(i == 0 ? "" : ", ") + "{\"path\": " +
                   json_string(program.layouts[i].path) +
                   ", \"offset\": " + std::to_string(program.layouts[i].offset) + "}";
    }
    out.member("layouts", layouts + "]");
    std::string run_layouts = "[";
    for (std::size_t i = 0; i < program.run_layouts.size(); ++i) {
        run_layouts += (i == 0 ? "" : ", ") + std::to_string(program.run_layouts[i]);
    }
    out.member("run_layouts", run_layouts + "]");
    out.item("code");
    code(out, comparison, index);
    out.item("figures");
    out.open("[");
    for (std::size_t label = 0; label < label_count; ++label) {
        const FigureSummary& figure = comparison.figures[index][label];
        out.item();
        out.raw("{\"label\": " + json_string(report_labels[label]) +
                ", \"median\": " + json_number(figure.median) + ", \"min\": " +
                json_number(figure.min) + ", \"max\": " + json_number(figure.max) +
                ", \"net\": " + estimate(figure.net) +
                ", \"net_above_zero\": " + boolean(figure.net_above_zero) +
                ", \"placement\": " + placement_json(figure.placement) + "}");
    }
    out.close("]");
    out.close("}");
}

void candidate(Writer& out, const Comparison& comparison, const CandidateComparison& candidate) {
    out.open("{");
    out.member("baseline", "0");
    out.member("candidate", std::to_string(candidate.candidate));
    out.member("paired", boolean(candidate.paired));
    out.member("can_reach_level", boolean(candidate.can_reach_level));
    out.item("rows");
    out.open("[");
    for (std::size_t label = 0; label < label_count; ++label) {
        const RowComparison& row = candidate.rows[label];
        out.item();
        out.raw("{\"label\": " + json_string(report_labels[label]) +
                ", \"ratio\": " + optional_number(row.ratio) + ", \"u\": " +
                json_number(row.test.u) + ", \"p_value\": " + json_number(row.test.p_value) +
                ", \"exact\": " + boolean(row.test.exact) +
                ", \"adjusted_p_value\": " + json_number(row.adjusted_p_value) +
                ", \"verdict\": " + json_string(verdict_text(row.verdict)) +
                ", \"paired_ratio\": " + optional_estimate(row.paired_ratio) +
                ", \"net_ratio\": " + optional_number(row.net_ratio) +
                ", \"same_code\": " + same_code_json(comparison, candidate.candidate, label) +
                ", \"placement\": " + row_placement_json(row.placement) + "}");
    }
    out.close("]");
    std::vector<std::string> same;
    const CodeComparison& code = comparison.code;
    if (candidate.candidate < code.same_functions.size()) {
        for (std::size_t f = 0; f < code.functions.size(); ++f) {
            if (code.same_functions[candidate.candidate][f]) {
                same.push_back(code.functions[f]);
            }
        }
    }
    out.member("same_code_functions", strings(same));
    const GeometricMean& mean = candidate.geometric_mean;
    out.member("geometric_mean",
               "{\"ratio\": " + optional_number(mean.ratio) +
                   ", \"paired_ratio\": " + optional_estimate(mean.paired_ratio) +
                   ", \"net_ratio\": " + optional_number(mean.net_ratio) +
                   ", \"net_labels\": " + std::to_string(mean.net_labels) + "}");
    out.close("}");
}

}  // namespace

std::string render_json(const Comparison& comparison) {
    const Session& session = comparison.session;
    Writer out;
    out.open("{");
    out.member("schema", json_string(json_schema));
    out.member("created", json_string(session.created));
    out.member("processor", json_string(session.environment.processor));
    out.member("virtual_machine", boolean(session.environment.virtual_machine));
    out.member("hypervisor", json_string(session.environment.hypervisor));
    out.member("governors", strings(session.environment.governors));
    out.member("runs", std::to_string(session.runs));
    out.member("timeout_seconds", json_number(session.timeout_seconds));
    out.member("layout_seed", std::to_string(session.layout_seed));
    out.member("family_error", json_number(family_error));
    std::vector<std::string> labels(report_labels.begin(), report_labels.end());
    out.member("labels", strings(labels));
    out.item("reading_cost");
    if (session.reading_cost.batches.empty()) {
        out.raw("null");
    } else {
        reading_cost(out, session.reading_cost, comparison.reading_cost);
    }
    out.item("executables");
    out.open("[");
    for (std::size_t index = 0; index < comparison.programs.size(); ++index) {
        out.item();
        program(out, comparison, index);
    }
    out.close("]");
    out.item("comparisons");
    out.open("[");
    for (const CandidateComparison& each : comparison.candidates) {
        out.item();
        candidate(out, comparison, each);
    }
    out.close("]");
    out.member("notes", strings(comparison.notes));
    out.close("}");
    return out.text();
}
