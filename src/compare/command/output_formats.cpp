#include "output_formats.h"

#include "csv_output.h"
#include "html_output.h"
#include "json_output.h"
#include "markdown_output.h"
#include "svg_output.h"

const std::vector<OutputFormat<Comparison>>& comparison_formats() {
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
