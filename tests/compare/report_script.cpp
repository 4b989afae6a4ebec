/*
 * Joins every label and its scaled figure into one single-quoted printf format, which the script
 * prints in label order.
 */
#include "report_script.h"

#include "report.h"

std::string report_script(int scale_percent) {
    std::string format;
    for (std::size_t label = 0; label < report_labels.size(); ++label) {
        // Doubled backslashes leave \t and \n for the shell's printf to expand. At 50 percent,
        // label 1 gives 101000 * 50 / 100 = 50500.
        format += report_labels[label] + "\\t= " +
                  std::to_string((100000 + 1000 * static_cast<int>(label)) * scale_percent / 100) +
                  "\\n";
    }
    return "#!/bin/sh\nprintf '" + format + "'\n";
}
