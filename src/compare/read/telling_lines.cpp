#include "telling_lines.h"

#include <algorithm>

#include "report_format.h"
#include "text.h"

namespace {

bool is_chatter(std::string_view line, Chatter chatter) {
    switch (chatter) {
        case Chatter::valgrind: return starts_with(line, "==");
        case Chatter::perf: return line == "Error:";
        case Chatter::none: break;
    }
    return false;
}

// The lines of `err` that tell something, trimmed, at most `most`.
std::vector<std::string_view> telling(std::string_view err, std::size_t most, Chatter chatter) {
    std::vector<std::string_view> lines;
    while (!err.empty() && lines.size() < most) {
        const std::size_t end = std::min(err.find('\n'), err.size());
        const std::string_view line = trimmed(err.substr(0, end));
        if (!line.empty() && !is_chatter(line, chatter)) {
            lines.push_back(line);
        }
        err.remove_prefix(std::min(end + 1, err.size()));
    }
    return lines;
}

}  // namespace

std::string telling_line(std::string_view err, std::string_view program, Chatter chatter) {
    const std::vector<std::string_view> lines = telling(err, 1, chatter);
    if (lines.empty()) {
        return "";
    }
    std::string_view line = lines.front();
    if (!program.empty() && starts_with(line, program) &&
        starts_with(line.substr(program.size()), ": ") &&
        !trimmed(line.substr(program.size() + 2)).empty()) {
        line = trimmed(line.substr(program.size() + 2));
    }
    return quoted(std::string(line));
}

std::vector<std::string> telling_lines(std::string_view err, std::size_t most, Chatter chatter) {
    std::vector<std::string> quoted_lines;
    for (const std::string_view line : telling(err, most, chatter)) {
        quoted_lines.push_back(quoted(std::string(line)));
    }
    return quoted_lines;
}
