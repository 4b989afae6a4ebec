// The output files a comparison can write, one entry a format: the option that asks for it, what
// it writes (the words of --help), whether it shows where the time goes, and its renderer. The
// options, the check that no output replaces an input or another output, the usage text and the
// writing after the runs all read this table, so a new format is one entry and its renderer.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "history.h"
#include "options.h"
#include "output_file.h"

// A format of what a view renders: its renderer takes that and gives the file's text, so that
// another view (of something other than one comparison) lists its own formats under the same
// options.
template <typename Rendered>
struct OutputFormat {
    const char* option;  // "--json", given with the file's name
    const char* writes;  // what the file holds, as --help says it: "also write ..."
    std::string (*render)(const Rendered&);
    // Shows where the time goes: the executables are sampled under perf before it is rendered.
    bool shows_hot_spots = false;
};

// The formats of a comparison of figures, in the order --help lists them and the files are
// written (two outputs through one stream follow one another in this order).
const std::vector<OutputFormat<Comparison>>& comparison_formats();

// The formats of a store's history (--history), under the same options.
const std::vector<OutputFormat<History>>& history_formats();

// Whether one of `outputs` is of a format that shows where the time goes.
template <typename Rendered>
bool shows_hot_spots(const std::vector<OutputFormat<Rendered>>& formats,
                     const std::vector<NamedOutput>& outputs) {
    for (const OutputFormat<Rendered>& format : formats) {
        for (const NamedOutput& output : outputs) {
            if (format.shows_hot_spots && output.option == format.option) {
                return true;
            }
        }
    }
    return false;
}

// Writes each of `outputs` in its format, in the table's order, which two outputs through one
// stream keep. One file that cannot be written does not cost the others: the messages of those
// that could not be, in that order.
template <typename Rendered>
std::vector<std::string> write_outputs(const std::vector<OutputFormat<Rendered>>& formats,
                                       const std::vector<NamedOutput>& outputs,
                                       const Rendered& rendered) {
    std::vector<std::string> problems;
    for (const OutputFormat<Rendered>& format : formats) {
        for (const NamedOutput& output : outputs) {
            if (output.option != format.option) {
                continue;
            }
            const Status written = write_output_file(output.path, format.render(rendered));
            if (!written) {
                problems.push_back(written.error());
            }
        }
    }
    return problems;
}
