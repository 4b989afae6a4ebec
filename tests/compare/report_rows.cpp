#include "report_rows.h"

#include <sstream>

std::vector<std::string> words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> result;
    for (std::string word; stream >> word;) {
        result.push_back(word);
    }
    return result;
}

namespace {

std::vector<std::vector<std::string>> rows_from(const std::string& text, const std::string& first,
                                                bool from_figures) {
    std::istringstream lines(text);
    std::vector<std::vector<std::string>> found;
    bool in_table = !from_figures;
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> line_words = words(line);
        if (line_words.size() > 1 && line_words[0] == "label" && line_words[1] == "median") {
            in_table = true;
        } else if (in_table && !line_words.empty() && line_words[0] == first) {
            found.push_back(line_words);
        }
    }
    return found;
}

}  // namespace

std::vector<std::vector<std::string>> rows(const std::string& text, const std::string& first) {
    return rows_from(text, first, false);
}

std::vector<std::vector<std::string>> figure_rows(const std::string& text,
                                                  const std::string& first) {
    return rows_from(text, first, true);
}
