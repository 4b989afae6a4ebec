#include "hot_loop.h"

namespace {

// A bound left out here would still get its name but could not be read back from it.
constexpr LoopBound bounds[] = {LoopBound::unknown, LoopBound::none, LoopBound::dependency,
                                LoopBound::resource};

}  // namespace

const char* loop_bound_name(LoopBound bound) {
    switch (bound) {
        case LoopBound::none: return "none";
        case LoopBound::dependency: return "dependency";
        case LoopBound::resource: return "resource";
        case LoopBound::unknown: break;
    }
    return "unknown";
}

Result<LoopBound> loop_bound_of_name(const std::string& name) {
    for (const LoopBound each : bounds) {
        if (name == loop_bound_name(each)) {
            return each;
        }
    }
    return failure(quoted(name) + " is not a loop's bound (unknown, none, dependency, resource)");
}
