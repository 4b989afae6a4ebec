/*
 * Names each program after the folder that holds it, and gives all of them letters as soon as one
 * folder name is unfit, so the two kinds of name are not mixed in one table.
 */
#include "executable_names.h"

#include <algorithm>
#include <filesystem>

namespace {

// Longer folder names make the table too wide; letters serve instead.
constexpr std::size_t longest_name = 12;

// A bare file name gives "." and a file directly under the root gives an empty name; display_names
// rejects both.
std::string folder_name(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.filename().string();
}

}  // namespace

std::vector<std::string> display_names(const std::vector<Program>& programs) {
    std::vector<std::string> names;
    for (const Program& program : programs) {
        names.push_back(folder_name(program.path));
    }
    bool usable = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        usable = usable && !names[i].empty() && names[i] != "." && names[i] != ".." &&
                 names[i].size() <= longest_name &&
                 std::count(names.begin(), names.end(), names[i]) == 1;
    }
    if (!usable) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The letters end at Z, so i = 26 gives "#27".
            names[i] =
                i < 26 ? std::string(1, static_cast<char>('A' + i)) : "#" + std::to_string(i + 1);
        }
    }
    return names;
}
