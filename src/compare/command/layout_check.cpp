/*
 * Picks the layouts whose runs may stand for one build. The build's code is read once, each
 * variant found is compared with it kernel function by kernel function, and the variants that fail
 * go to `left_out` with their reason.
 */
#include "layout_check.h"

#include "code_summary.h"
#include "kernel_functions.h"
#include "program_code.h"

namespace {

// Why the variant's kernels are not the build's code, or empty when they are.
std::string difference(const ProgramCode& build, const ProgramCode& variant) {
    for (const std::string& name : kernel_functions) {
        const bool in_build = !function_parts(build, name).empty();
        const bool in_variant = !function_parts(variant, name).empty();
        // A function in neither executable is no difference; one in just one of them is.
        if (in_build != in_variant || (in_build && !same_function(build, variant, name))) {
            return "its code for " + display_name(name) + " is not the build's";
        }
    }
    return "";
}

}  // namespace

std::vector<CodeLayout> checked_layouts(const std::string& path, unsigned most,
                                        std::vector<LeftOutLayout>& left_out) {
    std::vector<CodeLayout> found = find_layouts(path);
    // With nothing to check, no code is read at all.
    if (found.size() == 1 || most == 0) {
        return {found.front()};
    }
    const Result<ProgramCode> build = read_program_code(path);
    if (!build) {
        left_out.push_back(
            {path, "its code cannot be read to check theirs (" + build.error() + ")", true});
        return {found.front()};
    }
    std::vector<CodeLayout> layouts = {found.front()};
    // The build itself holds one place, so with `most` 2 the loop ends at three layouts; a
    // rejected variant uses up no place.
    for (std::size_t i = 1; i < found.size() && layouts.size() <= most; ++i) {
        const Result<ProgramCode> variant = read_program_code(found[i].path);
        const std::string problem = variant ? difference(*build, *variant)
                                            : "its code cannot be read (" + variant.error() + ")";
        if (problem.empty()) {
            layouts.push_back(found[i]);
        } else {
            left_out.push_back({found[i].path, problem, false});
        }
    }
    return layouts;
}
