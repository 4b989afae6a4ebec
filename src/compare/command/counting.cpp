#include "counting.h"

#include <elf.h>

#include "elf_file.h"
#include "kernel_functions.h"
#include "label_counts.h"

namespace {

// Whether the symbols define the function `name` of global scope, as C (name) or C++ (_Z<n>name).
bool defines(const std::vector<ElfSymbol>& symbols, const std::string& name) {
    const std::string mangled = "_Z" + std::to_string(name.size()) + name;
    for (const ElfSymbol& symbol : symbols) {
        if (symbol.type == STT_FUNC && symbol.section != SHN_UNDEF &&
            (symbol.name == name || symbol.name.compare(0, mangled.size(), mangled) == 0)) {
            return true;
        }
    }
    return false;
}

// Whether counting `path` can give counts per label, or why not, before a run of a minute and more
// finds out: without symbols callgrind cannot tell the measurements apart.
Status check_countable(const std::string& path) {
    const Result<ElfFile> file = read_elf(path);
    if (!file) {
        return failure("it is not an executable callgrind could count per label: " + file.error());
    }
    const Result<std::vector<ElfSymbol>> symbols = read_symbols(*file);
    if (!symbols) {
        return failure(symbols.error() + ", so its measurements cannot be told apart");
    }
    for (const LabelKernel& label : label_kernels) {
        if (!defines(*symbols, label.measurement)) {
            return failure(std::string("it defines no function ") + label.measurement +
                           ", so it has no measurement to count");
        }
    }
    return {};
}

}  // namespace

CountPlan count_plan(CountMode mode) {
    CountPlan plan;
    plan.mode = mode;
    plan.cache_folder = default_cache_folder();
    // A count does not depend on load, so the runs share the processors.
    plan.parallel = usable_cores();
    return plan;
}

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
        if (!executable_run_now(program)) {
            continue;
        }
        const Status countable = check_countable(program.path);
        program.counts.problem = countable.error();  // empty when it can be counted
        if (countable) {
            paths.push_back(program.path);
            counted.push_back(&program);
        }
    }
    CountPlan plan = count_plan(options.count_mode);
    plan.show_progress = show_progress;
    const bool simulated = options.count_mode == CountMode::full;
    plan.usable = [simulated](const CallgrindProfile& profile) {
        return has_every_label(profile, simulated);
    };
    const std::vector<Result<CountedProfile>> profiles = count_executables(paths, plan);
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        InstructionCounts& counts = counted[i]->counts;
        if (!profiles[i]) {
            counts.problem = profiles[i].error();
            continue;
        }
        counts = label_counts(profiles[i]->profile, simulated);
        counts.cache_notes = profiles[i]->cache_notes;
        counts.profile = std::make_shared<const CallgrindProfile>(profiles[i]->profile);
    }
}
