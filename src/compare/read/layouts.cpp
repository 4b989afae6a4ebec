#include "layouts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "executable_file.h"

namespace {

// Offsets of more than this many digits are not a layout folder.
constexpr std::size_t longest_offset = 9;

// The limit on length also keeps std::stoull from overflowing on a name that passes.
bool is_offset(const std::string& name) {
    return !name.empty() && name.size() <= longest_offset &&
           name.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::vector<CodeLayout> find_layouts(const std::string& path) {
    const Result<FileIdentity> build = file_identity(path);
    std::vector<CodeLayout> layouts = {{path, 0, build ? *build : FileIdentity{}}};
    const std::filesystem::path program(path);
    const std::filesystem::path folder = program.parent_path() / "layouts";
    std::error_code error;
    std::vector<CodeLayout> variants;
    // A missing or unreadable folder sets `error` and ends the loop, so the build is still
    // returned, alone or with the variants found so far.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::filesystem::path variant = entry->path() / program.filename();
        // is_offset has to come first, since std::stoull throws on a name without digits. Offset 0
        // is the build itself, already in the list.
        if (!is_offset(name) || std::stoull(name) == 0) {
            continue;
        }
        const Result<FileIdentity> runnable = check_runnable(variant.string());
        if (runnable) {
            variants.push_back({variant.string(), std::stoull(name), *runnable});
        }
    }
    std::sort(variants.begin(), variants.end(),
              [](const CodeLayout& a, const CodeLayout& b) { return a.offset < b.offset; });
    layouts.insert(layouts.end(), variants.begin(), variants.end());
    return layouts;
}

// Starting at the end of the cycle makes the first next() shuffle. A count of 0 is treated as 1,
// so there is an index to return.
LayoutDraw::LayoutDraw(std::uint64_t seed, std::size_t program, std::size_t layouts)
    // One generator per build, so that a build's order does not depend on the others'.
    : generator_(seed ^ (0x9e3779b97f4a7c15ULL * (program + 1))),
      cycle_(std::max<std::size_t>(layouts, 1)),
      position_(cycle_.size()) {}

std::size_t LayoutDraw::next() {
    if (position_ == cycle_.size()) {
        // mt19937_64's sequence is fixed by the standard; the shuffle is written out, since
        // std::shuffle's is not.
        for (std::size_t i = 0; i < cycle_.size(); ++i) {
            cycle_[i] = i;
        }
        // Swaps each place, from the last down, with one drawn from those up to it: for three
        // layouts, generator_() % 3, then % 2.
        for (std::size_t i = cycle_.size(); i > 1; --i) {
            std::swap(cycle_[i - 1], cycle_[generator_() % i]);
        }
        position_ = 0;
    }
    return cycle_[position_++];
}
