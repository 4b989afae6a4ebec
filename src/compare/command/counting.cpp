#include "counting.h"

#include "count_runs.h"
#include "label_counts.h"

void count_programs(const Options& options, std::vector<Program>& programs, bool show_progress) {
    if (!options.count) {
        for (Program& program : programs) {
            program.counts = InstructionCounts{};  // a saved baseline's too: no counts shown
        }
        return;
    }
    std::vector<std::string> paths;
    std::vector<Program*> counted;
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            paths.push_back(program.path);
            counted.push_back(&program);
        }
    }
    CountPlan plan;
    plan.mode = options.count_mode;
    plan.cache_folder = default_cache_folder();
    // A count does not depend on load, so the runs share the processors.
    plan.parallel = usable_cores();
    plan.show_progress = show_progress;
    const std::vector<CountedProfile> profiles = count_executables(paths, plan);
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        InstructionCounts& counts = counted[i]->counts;
        if (!profiles[i].counted) {
            counts.problem = profiles[i].problem;
            continue;
        }
        counts = label_counts(profiles[i].profile, options.count_mode == CountMode::full);
        if (!counts.counted) {
            counts.problem = counted[i]->path + ": " + counts.problem;
        }
    }
}
