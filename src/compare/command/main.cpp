// ccbench-compare: runs two or more builds of ccbench alternately on this machine and prints
// their figures side by side, with ratios, intervals and a corrected verdict per row.

#include <cstdio>
#include <string>
#include <vector>

#include "code_mode.h"
#include "comparison.h"
#include "comparison_run.h"
#include "comparison_storing.h"
#include "ending_signals.h"
#include "gate_report.h"
#include "history_mode.h"
#include "history_output.h"
#include "measured_again_text.h"
#include "options.h"
#include "output_conflicts.h"
#include "output_file.h"
#include "output_formats.h"
#include "output_width.h"
#include "processor_pin.h"
#include "standard_streams.h"
#include "terminal_output.h"

namespace {

constexpr int completed = 0;
constexpr int failed = 1;  // an executable could not be run or printed no valid report
constexpr int bad_usage = 2;
// The comparison completed, and --fail-if-slower found a candidate too slow in some row.
constexpr int too_slow = 3;
// The comparison completed, and --fail-if-slower could not decide: no row too slow, but some
// candidate's runs too few for any row to show a clear difference. Not 0: a gate that could not
// have failed has not passed.
constexpr int gate_undecided = 4;

int fail(const std::string& message) {
    std::fprintf(stderr, "ccbench-compare: %s\n", message.c_str());
    return failed;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "ccbench-compare: %s\n%s", message.c_str(), usage().c_str());
    return bad_usage;
}

// Every mode ends here: `status`, unless what went to standard output was lost.
int finish(int status) {
    const Status closed = close_standard_output();
    return closed ? status : fail(closed.error());
}

int written(const Status& status) { return status ? completed : fail(status.error()); }

// --code and --disasm.
int code_modes(const Options& options) {
    const Result<std::string> text =
        options.mode == Mode::code ? code_mode(options) : disassembly_mode(options, output_width());
    if (!text) {
        return fail(text.error());
    }
    return written(write_standard_output(*text));
}

// The gate's news on standard error, and its status unless `status` is already a failure: a file
// that could not be written is the worse news.
int gate_status(const Comparison& comparison, int status) {
    if (!comparison.gate || comparison.gate->outcome == GateOutcome::passed) {
        return status;
    }
    std::fputs(gate_report_text(*comparison.gate, comparison).c_str(), stderr);
    if (status != completed) {
        return status;
    }
    return comparison.gate->outcome == GateOutcome::failed ? too_slow : gate_undecided;
}

// The comparison of figures: every output file checked, the runs, the table, then the files.
int figures_mode(const Options& options) {
    for (const NamedOutput& output : options.outputs) {
        const Status writable = check_output_path(output.path);
        if (!writable) {
            return fail(writable.error());
        }
    }
    if (!options.store_path.empty()) {
        const Status storable = check_store_path(options.store_path);
        if (!storable) {
            return fail(storable.error());
        }
    }
    Result<Comparison> comparison = run_comparison(options);
    if (!comparison) {
        return fail(comparison.error());
    }
    // The files are written even when the table is lost: they hold every run.
    int status = written(write_standard_output(render_text(*comparison)));
    // After the table, which needs none of it.
    add_time_samples(options, *comparison);
    for (const std::string& problem :
         write_outputs(comparison_formats(), options.outputs, *comparison)) {
        status = fail(problem);
    }
    // Last, when everything it holds is known; one transaction, so a comparison ended now is not
    // stored at all.
    if (!options.store_path.empty()) {
        const Result<std::int64_t> stored = store_in(options.store_path, *comparison, options.tag);
        if (!stored) {
            status = fail(stored.error());
        } else {
            std::fputs(stored_text(options.store_path, *stored, options.tag).c_str(), stderr);
        }
    }
    return gate_status(*comparison, status);
}

// --history: what a store holds, on standard output and in the files asked for; nothing is run.
int history_mode(const Options& options) {
    for (const NamedOutput& output : options.outputs) {
        const Status writable = check_output_path(output.path);
        if (!writable) {
            return fail(writable.error());
        }
    }
    if (options.measure_again) {
        const Result<MeasuredAgain> again = measure_history_again(options);
        if (!again) {
            return fail(again.error());
        }
        int status = written(write_standard_output(render_measured_again_text(*again)));
        // The sitting is a comparison: its files are a comparison's.
        for (const std::string& problem :
             write_outputs(comparison_formats(), options.outputs, again->sitting)) {
            status = fail(problem);
        }
        return status;
    }
    const Result<History> history = read_history(options);
    if (!history) {
        return fail(history.error());
    }
    int status = written(write_standard_output(render_history_text(*history)));
    for (const std::string& problem : write_outputs(history_formats(), options.outputs, *history)) {
        status = fail(problem);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_descriptors();
    // Before anything is started: a run, objdump, a temporary output file.
    const StartedProgramsEndOnSignals ending;
    const Result<Options> options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        return usage_error(options.error());
    }
    if (options->help) {
        return finish(written(write_standard_output(usage())));
    }
    if (options->mode == Mode::code || options->mode == Mode::disassembly) {
        return finish(code_modes(*options));
    }
    const Status conflicts = check_output_conflicts(*options);
    if (!conflicts) {
        return usage_error(conflicts.error());
    }
    if (options->processor >= 0 && !processor_allowed(options->processor)) {
        return usage_error("--cpu " + std::to_string(options->processor) +
                           ": not a processor this process may use (" + allowed_processors() + ")");
    }
    if (options->mode == Mode::history) {
        return finish(history_mode(*options));
    }
    return finish(figures_mode(*options));
}
