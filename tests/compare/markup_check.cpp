#include "markup_check.h"

#include <sstream>
#include <vector>

#include "process.h"

std::string xml_problems(const std::string& path) {
    const ProcessResult result = run_process({XMLLINT, "--noout", "--nonet", path});
    // A warning can leave the exit status at 0, so the error stream must be empty too.
    if (result.exit_status == 0 && result.err.empty()) {
        return "";
    }
    return describe(result);
}

namespace {

std::string xpath_of(const std::vector<std::string>& command) {
    const ProcessResult result = run_process(command);
    // Callers must keep the expression second to last, just before the path, or the message names
    // the wrong argument.
    const std::string& expression = command[command.size() - 2];
    if (result.exit_status != 0) {
        return "xmllint failed on " + expression + ": " + describe(result);
    }
    // xmllint ends what it prints with a line feed of its own.
    std::string text = result.out;
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string xpath(const std::string& path, const std::string& expression) {
    return xpath_of({XMLLINT, "--nonet", "--xpath", expression, path});
}

std::string html_xpath(const std::string& path, const std::string& expression) {
    return xpath_of({XMLLINT, "--html", "--nonet", "--xpath", expression, path});
}

std::string element(const std::string& name) { return "*[local-name()='" + name + "']"; }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<std::string> words_of_line(const std::string& text, const std::string& label, int nth) {
    for (const std::string& line : lines_of(text)) {
        // nth drops only on a matching line, since it is tested last: with nth 1 the first match
        // lowers it to 0 and the second is returned.
        if (line.compare(0, label.size() + 1, label + " ") == 0 && nth-- == 0) {
            std::istringstream words(line);
            std::vector<std::string> result;
            for (std::string word; words >> word;) {
                result.push_back(word);
            }
            return result;
        }
    }
    return {};
}
