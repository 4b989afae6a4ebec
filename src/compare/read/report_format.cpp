/*
 * Checks a run's standard output against the one form a report may take: the labels in order, each
 * with a tab, an equals sign, a space and a decimal, each line ended by a line feed, and nothing
 * after the last. check_report walks the text once, filling in the figures as it goes, and stops
 * at the first deviation with a message that says which line it is. Text it objects to goes
 * through quoted, which escapes control bytes so that they cannot garble the message.
 */
#include "report_format.h"

#include <algorithm>
#include <cstdio>

const std::array<const char*, label_count> report_labels = {
    "inc", "vinc", "copy", "cmin(0)", "cmin(R)", "cisort", "cqsort", "qsort", "ctsort", "cpi", "flops"};

namespace {

// How much of an offending line a message shows.
constexpr std::size_t shown_bytes = 60;

// Accepts one spelling per number: "0" passes, while "007" and "+7" do not. At most ten digits
// keep the 64-bit sum from overflowing before it meets the 32-bit limit, so "4294967296" is read
// whole and then refused.
bool read_figure(const std::string& digits, std::uint32_t& figure) {
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1)) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    if (value > UINT32_MAX) {
        return false;
    }
    figure = static_cast<std::uint32_t>(value);
    return true;
}

std::string expected(std::size_t line) {
    return std::string("expected \"") + report_labels[line] + "\\t= \" and an unsigned 32-bit decimal";
}

}  // namespace

std::string quoted(const std::string& text) {
    std::string result = "\"";
    // The limit counts bytes of the input, not of the result, where one escaped byte can take four
    // characters.
    for (std::size_t i = 0; i < text.size() && i < shown_bytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\t') {
            result += "\\t";
        } else if (byte == '\n') {
            result += "\\n";
        } else if (byte == '\r') {
            result += "\\r";
        } else if (byte == '"' || byte == '\\') {
            result += '\\';
            result += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += static_cast<char>(byte);
        }
    }
    result += "\"";
    if (text.size() > shown_bytes) {
        result += "...";
    }
    return result;
}

ReportCheck check_report(const std::string& text) {
    ReportCheck check;
    if (text.empty()) {
        check.problem = "nothing on standard output";
        return check;
    }
    std::size_t position = 0;
    for (std::size_t line = 0; line < label_count; ++line) {
        if (position == text.size()) {
            check.problem = "only " + std::to_string(line) + " of the " +
                            std::to_string(label_count) + " report lines; line " +
                            std::to_string(line + 1) + " (\"" + report_labels[line] +
                            "\") is missing";
            return check;
        }
        const std::size_t end = text.find('\n', position);
        const std::string got =
            text.substr(position, end == std::string::npos ? std::string::npos : end - position);
        const std::string prefix = std::string(report_labels[line]) + "\t= ";
        if (got.compare(0, prefix.size(), prefix) != 0 ||
            !read_figure(got.substr(std::min(prefix.size(), got.size())), check.figures[line])) {
            check.problem = "line " + std::to_string(line + 1) + " is " + quoted(got) + ", " +
                            expected(line);
            return check;
        }
        // The last line is held to this as well: a report cut off inside its final figure would
        // otherwise pass, since "123" is as good a number as "12345".
        if (end == std::string::npos) {
            check.problem = "line " + std::to_string(line + 1) + " is " + quoted(got) +
                            ", which does not end with a line feed";
            return check;
        }
        position = end + 1;
    }
    if (position != text.size()) {
        const std::size_t end = text.find('\n', position);
        check.problem = "line " + std::to_string(label_count + 1) + " is " +
                        quoted(text.substr(position, end == std::string::npos
                                                         ? std::string::npos
                                                         : end - position)) +
                        ", after the last report line";
        return check;
    }
    check.valid = true;
    return check;
}
