#include "csv_output.h"

#include <cstring>

#include "control_characters.h"
#include "json_writer.h"
#include "verdict_names.h"

namespace {

// A text cell, as the CSV-injection guidance has it: control bytes escaped (no NUL, escape or line
// break from a path reaches the file raw); a cell a spreadsheet would take for a formula (one
// beginning with '=', '+', '-' or '@'; a tab or carriage return, the other two, are escaped by
// then) made text by a leading apostrophe, and quoted; and quoted wherever it holds a separator or
// a quote.
std::string field(const std::string& text) {
    std::string cell = escape_control_characters(text);
    const bool formula = !cell.empty() && std::strchr("=+-@", cell.front()) != nullptr;
    if (formula) {
        cell.insert(0, 1, '\'');
    }
    if (!formula && cell.find_first_of(",\"") == std::string::npos) {
        return cell;
    }
    std::string quoted = "\"";
    for (const char c : cell) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// Numbers as in the JSON, an absent one as an empty cell.
std::string number(double value) {
    const std::string text = json_number(value);
    return text == "null" ? "" : text;
}

std::string number(const std::optional<double>& value) { return value ? number(*value) : ""; }

}  // namespace

std::string render_csv(const Comparison& comparison) {
    // A comparison of the kernel runner says so in two more columns, the instrument and ccbench's
    // own figure from the whole run beside the runner's; one of whole runs keeps the columns it
    // always had.
    const bool runner = comparison.session.instrument == Instrument::kernel_runner;
    std::string text =
        "label,role,path,runs,median,min,max,net_median,net_low,net_high,net_above_zero,ratio,"
        "paired_ratio,paired_low,paired_high,net_ratio,p_value,adjusted_p_value,verdict,test,"
        "layout_spread,instructions_per_call,count_ratio" +
        std::string(runner ? ",instrument,ccbench" : "") + "\n";
    for (std::size_t label = 0; label < label_count; ++label) {
        for (const Executable& executable : comparison.executables) {
            const Program& program = executable.program;
            const FigureSummary& figure = executable.figures[label];
            std::string row = field(report_labels[label]) + "," + role_name(executable.role) + "," +
                              field(program.path) + "," + std::to_string(program.runs.size()) +
                              "," + number(figure.median) + "," + number(figure.min) + "," +
                              number(figure.max) + "," + number(figure.net.value) + "," +
                              number(figure.net.low) + "," + number(figure.net.high) + "," +
                              (figure.net_above_zero ? "true" : "false");
            if (!executable.against_baseline) {
                row += ",,,,,,,,,";
            } else {
                const RowComparison& compared = executable.against_baseline->rows[label];
                const auto& paired = compared.paired_ratio;
                row += "," + number(compared.ratio) + "," +
                       (paired ? number(paired->value) + "," + number(paired->low) + "," +
                                     number(paired->high)
                               : std::string(",,")) +
                       "," + number(compared.net_ratio) + "," + number(verdict_p_value(compared)) +
                       "," + number(compared.adjusted_p_value) + "," +
                       verdict_name(compared.verdict) + "," +
                       verdict_test_name(compared.verdict_test);
            }
            row += "," + number(figure.placement.spread);
            row += "," +
                   (executable.findings.counts.counted
                        ? number(instructions_per_call(executable.findings.counts.labels[label]))
                        : std::string()) +
                   "," +
                   (executable.against_baseline
                        ? number(executable.against_baseline->rows[label].count_ratio)
                        : std::string());
            if (runner) {
                const std::optional<Figures>& whole = program.whole_run;
                row += std::string(",") + instrument_name(comparison.session.instrument) + "," +
                       (whole ? std::to_string((*whole)[label]) : std::string());
            }
            text += row + "\n";
        }
    }
    return text;
}
