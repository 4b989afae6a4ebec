/*
 * Builds the two tables that tie an option to its help words and renderer, one for comparisons and
 * one for histories. The templates that pick and write outputs walk these tables from first entry
 * to last.
 */
#include "output_formats.h"

#include "csv_output.h"
#include "history_output.h"
#include "html_output.h"
#include "json_output.h"
#include "markdown_output.h"
#include "svg_output.h"

const std::vector<OutputFormat<Comparison>>& comparison_formats() {
    // Built on the first call and kept from then on, so the returned reference stays valid. A
    // trailing true sets shows_hot_spots; an entry without it keeps false.
    static const std::vector<OutputFormat<Comparison>> formats = {
        {"--json", "also write every run and result as JSON", render_json},
        {"--csv", "also write one row per label and executable as CSV", render_csv},
        {"--svg", "also draw the ratios as a chart (SVG)", render_svg},
        {"--html", "also write the comparison as one self-contained page", render_html, true},
        {"--markdown", "also write the header, notes and tables as Markdown (GitHub)",
         render_markdown, true},
    };
    return formats;
}

const std::vector<OutputFormat<History>>& history_formats() {
    static const std::vector<OutputFormat<History>> formats = {
        {"--json", "also write the history as JSON", render_history_json},
        {"--html", "also write the history as one page, a trend chart for each row",
         render_history_html},
        {"--markdown", "also write the history's tables as Markdown (GitHub)",
         render_history_markdown},
    };
    return formats;
}
