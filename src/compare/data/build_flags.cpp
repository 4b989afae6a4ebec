#include "build_flags.h"

#include <algorithm>
#include <initializer_list>

#include "text.h"

namespace {

bool one_of(const std::string& word, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return word == name; });
}

// One line's options, each with its value joined when it came as a separate word ("-D X" reads
// "-DX"), without the parts that name this one file.
std::vector<std::string> code_options(const std::string& line) {
    const std::vector<std::string> all = split(line, ' ');
    std::vector<std::string> options;
    std::size_t i = 0;
    // The compiler: a path (clang) or a producer such as "GNU C++17 12.2.0" (gcc).
    while (i < all.size() && all[i][0] != '-') {
        ++i;
    }
    for (; i < all.size(); ++i) {
        const std::string& word = all[i];
        const bool has_value = i + 1 < all.size();
        if (one_of(word, {"-o", "-MT", "-MF", "-MQ", "-I", "-isystem", "-iquote"}) && has_value) {
            ++i;
        } else if (one_of(word, {"-D", "-U"}) && has_value) {
            options.push_back(word + all[i + 1]);
            ++i;
        } else if (word[0] != '-' || one_of(word, {"-c", "-MD", "-MMD"}) ||
                   word.compare(0, 2, "-I") == 0 || word.compare(0, 3, "-MF") == 0 ||
                   word.compare(0, 3, "-MT") == 0) {
            // a source file, or a per-file option written in one word
        } else if ((word.compare(0, 2, "-W") == 0 && word.compare(0, 4, "-Wa,") != 0 &&
                    word.compare(0, 4, "-Wp,") != 0) ||
                   word.compare(0, 9, "-frecord-") == 0) {
            // warnings and the recording itself: they leave the generated code alone
        } else {
            options.push_back(word);
        }
    }
    return options;
}

}  // namespace

std::string common_flags(const std::vector<std::string>& command_lines) {
    if (command_lines.empty()) {
        return "";
    }
    std::vector<std::vector<std::string>> options;
    for (const std::string& line : command_lines) {
        options.push_back(code_options(line));
    }
    std::string result;
    std::vector<std::string> taken;
    for (const std::string& option : options.front()) {
        const bool everywhere = std::all_of(options.begin(), options.end(), [&](const auto& other) {
            return std::find(other.begin(), other.end(), option) != other.end();
        });
        if (everywhere && std::find(taken.begin(), taken.end(), option) == taken.end()) {
            taken.push_back(option);
            result += (result.empty() ? "" : " ") + option;
        }
    }
    return result;
}
