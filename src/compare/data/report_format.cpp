/*
 * Checks a run's output against the fixed list of labels and turns it into figures, or into a
 * message about the first line that does not fit. The check walks the text once, with the position
 * at the start of the next line expected, and each line must match its label, hold a valid number
 * and end in a line feed before the next is looked at. Text from the run goes into a message only
 * through the quoting, which keeps it short and printable.
 */
#include "report_format.h"

#include <algorithm>
#include <cstdio>

// A label's index here is also its figure's index in Figures, so reordering the labels changes
// what each figure means.
const std::array<const char*, label_count> report_labels = {"inc",     "vinc",    "copy",
                                                            "cmin(0)", "cmin(R)", "cisort",
                                                            "cqsort",  "qsort",   "ctsort",
                                                            "cpi",     "flops"};

namespace {

// How much of an offending line a message shows.
constexpr std::size_t shown_bytes = 60;

bool read_figure(const std::string& digits, std::uint32_t& figure) {
    // Ten digits are enough for 4294967295, and the largest ten-digit number still fits the 64-bit
    // sum, so it cannot overflow before the range check. "0" passes, "007" does not.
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
    // The backslash is doubled so that the message shows \t as two characters instead of printing
    // a tab.
    return std::string("expected \"") + report_labels[line] +
           "\\t= \" and an unsigned 32-bit decimal";
}

// The line of `text` that starts at `position`, without its line feed.
std::string line_at(const std::string& text, std::size_t position) {
    const std::size_t end = text.find('\n', position);
    return text.substr(position, end == std::string::npos ? std::string::npos : end - position);
}

}  // namespace

std::string quoted(const std::string& text) {
    std::string result = "\"";
    // The limit counts bytes of the text, not of the result, which can be longer once bytes are
    // escaped.
    for (std::size_t i = 0; i < text.size() && i < shown_bytes; ++i) {
        // Where char is signed, a byte such as 0x80 would be negative, pass for a control byte and
        // print as \xffffff80.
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

Result<Figures> check_report(const std::string& text) {
    if (text.empty()) {
        return failure("nothing on standard output");
    }
    Figures figures{};
    std::size_t position = 0;
    for (std::size_t line = 0; line < label_count; ++line) {
        // Reached between lines only, so the lines counted in the message were all complete and
        // valid.
        if (position == text.size()) {
            return failure("only " + std::to_string(line) + " of the " +
                           std::to_string(label_count) + " report lines; line " +
                           std::to_string(line + 1) + " (\"" + report_labels[line] +
                           "\") is missing");
        }
        const std::string got = line_at(text, position);
        const std::string prefix = std::string(report_labels[line]) + "\t= ";
        // The number is read only after the prefix matched, and it must fill the rest of the line:
        // a carriage return before the line feed stays in it and is refused.
        if (got.compare(0, prefix.size(), prefix) != 0 ||
            !read_figure(got.substr(std::min(prefix.size(), got.size())), figures[line])) {
            return failure("line " + std::to_string(line + 1) + " is " + quoted(got) + ", " +
                           expected(line));
        }
        position += got.size();
        // The line ran to the end of the text, so no line feed follows it, even though its figure
        // was good.
        if (position == text.size()) {
            return failure("line " + std::to_string(line + 1) + " is " + quoted(got) +
                           ", which does not end with a line feed");
        }
        // Steps over the line feed to the next line's start.
        ++position;
    }
    // Even one extra empty line is refused here.
    if (position != text.size()) {
        return failure("line " + std::to_string(label_count + 1) + " is " +
                       quoted(line_at(text, position)) + ", after the last report line");
    }
    return figures;
}
