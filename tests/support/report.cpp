/*
 * Checks a report against a list of labels, which first_labels and labels_before can cut from the
 * front of report_labels. is_report moves one position through the text, a line per label, and
 * leaves the number to is_figure. It stops at the first mismatch and describes it in the returned
 * result.
 */
#include "report.h"

#include <algorithm>
#include <cstdint>

std::vector<std::string> first_labels(std::size_t count) {
    return {report_labels.begin(), report_labels.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<std::string> labels_before(const std::string& label) {
    const auto end = std::find(report_labels.begin(), report_labels.end(), label);
    if (end == report_labels.end()) {
        // This marks the test as failed but does not return, so an unknown label yields the whole
        // list.
        ADD_FAILURE() << "no report line is labelled \"" << label << "\"";
    }
    return {report_labels.begin(), end};
}

namespace {

bool is_figure(const std::string& digits) {
    // At most ten digits, so 9999999999 is the largest value that reaches stoull, which then
    // cannot overflow and throw. "0" passes, "007" does not.
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1)) {
        return false;
    }
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return false;
        }
    }
    return std::stoull(digits) <= UINT32_MAX;
}

}  // namespace

::testing::AssertionResult is_report(const std::string& text,
                                     const std::vector<std::string>& labels) {
    std::size_t position = 0;
    for (std::size_t line = 0; line < labels.size(); ++line) {
        const std::size_t end = text.find('\n', position);
        if (end == std::string::npos) {
            return ::testing::AssertionFailure()
                   << "line " << line + 1 << " (\"" << labels[line] << "\") is missing in:\n"
                   << text;
        }
        const std::string got = text.substr(position, end - position);
        const std::string prefix = labels[line] + "\t= ";
        // A line shorter than the prefix compares unequal, and || then skips the substr, which
        // would throw for a start past the line's end.
        if (got.compare(0, prefix.size(), prefix) != 0 || !is_figure(got.substr(prefix.size()))) {
            return ::testing::AssertionFailure()
                   << "line " << line + 1 << " is \"" << got << "\", expected \"" << labels[line]
                   << "\\t= \" and an unsigned 32-bit decimal";
        }
        position = end + 1;
    }
    if (position != text.size()) {
        return ::testing::AssertionFailure()
               << "more after the last expected line: \"" << text.substr(position) << "\"";
    }
    return ::testing::AssertionSuccess();
}
