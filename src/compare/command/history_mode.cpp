#include "history_mode.h"

#include <algorithm>

#include "comparison_run.h"
#include "comparison_store.h"
#include "stored_builds.h"

Result<History> read_history(const Options& options) {
    const Result<std::vector<StoredComparison>> stored =
        read_stored_comparisons(options.history_path);
    if (!stored) {
        return failure(stored.error());
    }
    return history_of(options.history_path, *stored,
                      {options.tag, options.build_filter, options.machine_filter});
}

namespace {

// The position of the build --build names in `comparison` (its baseline without --build), among
// those it ran; none where it has no such build or --machine does not let it through.
std::optional<std::size_t> chosen_build(const StoredComparison& comparison,
                                        const Options& options) {
    const Environment& machine = comparison.session.environment;
    if (!options.machine_filter.empty() && machine.host != options.machine_filter &&
        machine.processor != options.machine_filter) {
        return std::nullopt;
    }
    std::string build = options.build_filter;
    std::transform(build.begin(), build.end(), build.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t position = 0; position < comparison.executables.size(); ++position) {
        const StoredExecutable& executable = comparison.executables[position];
        if (!executable.program.loaded_from.empty()) {
            continue;
        }
        if (options.build_filter.empty()
                ? position == 0
                : executable.name == options.build_filter || executable.program.sha256 == build) {
            return position;
        }
    }
    return std::nullopt;
}

std::string comparison_text(const StoredComparison& comparison) {
    return "comparison " + std::to_string(comparison.id) +
           (comparison.tag.empty() ? std::string() : " (tag " + comparison.tag + ")");
}

// A chosen stored build, to be measured again.
struct Chosen {
    StoredBuildRead read;
    Program program;
};

// The stored build at `position` of `comparison`, read whole and made ready to measure again;
// none where it cannot be, with why in `why_not`; a failure for a damaged store or archive.
Result<std::optional<Chosen>> choose(const Options& options, const Session& session,
                                     const StoredComparison& comparison, std::size_t position,
                                     std::string& why_not) {
    Result<StoredBuildRead> read =
        read_stored_build(options.history_path, comparison.id, position, session.environment.host);
    if (!read) {
        return failure(read.error());
    }
    Result<Program> program = stored_build_program(*read, session, default_cache_folder());
    if (!program) {
        return failure(program.error());
    }
    if (!program->stored) {
        why_not = comparison_text(comparison) + ": " + read->origin.name +
                  " cannot be measured again: " + program->not_measured_again;
        return std::optional<Chosen>();
    }
    return std::optional<Chosen>(Chosen{std::move(read).value(), std::move(program).value()});
}

// The stored builds to measure again, oldest first, with those --last left out.
Result<std::vector<Chosen>> chosen_builds(const Options& options, const Session& session,
                                          std::vector<std::string>& left_out) {
    const Result<std::vector<StoredComparison>> stored =
        read_stored_comparisons(options.history_path);
    if (!stored) {
        return failure(stored.error());
    }
    std::vector<Chosen> chosen;
    std::vector<std::int64_t> taken;
    if (!options.tags.empty()) {
        for (const std::string& tag : options.tags) {
            const StoredComparison* latest = nullptr;
            std::size_t position = 0;
            for (const StoredComparison& comparison : *stored) {
                const std::optional<std::size_t> build = chosen_build(comparison, options);
                if (comparison.tag == tag && build) {
                    latest = &comparison;
                    position = *build;
                }
            }
            if (latest == nullptr) {
                return failure(options.history_path + " holds no comparison tagged " + tag +
                               (options.build_filter.empty() && options.machine_filter.empty()
                                    ? std::string()
                                    : " that --build and --machine let through"));
            }
            if (std::find(taken.begin(), taken.end(), latest->id) != taken.end()) {
                continue;
            }
            std::string why_not;
            Result<std::optional<Chosen>> one =
                choose(options, session, *latest, position, why_not);
            if (!one) {
                return failure(one.error());
            }
            if (!*one) {
                return failure(options.history_path + ": " + why_not);
            }
            taken.push_back(latest->id);
            chosen.push_back(std::move(**one));
        }
    } else {
        for (auto it = stored->rbegin(); it != stored->rend() && chosen.size() < options.last;
             ++it) {
            const std::optional<std::size_t> build = chosen_build(*it, options);
            if (!build) {
                continue;
            }
            std::string why_not;
            Result<std::optional<Chosen>> one = choose(options, session, *it, *build, why_not);
            if (!one) {
                return failure(one.error());
            }
            if (!*one) {
                left_out.push_back(why_not);
                continue;
            }
            chosen.push_back(std::move(**one));
        }
        std::reverse(chosen.begin(), chosen.end());
        std::reverse(left_out.begin(), left_out.end());
    }
    // Oldest first: the order the store gives, by when each comparison began.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Chosen& a, const Chosen& b) {
        return std::make_pair(a.read.origin.created, a.read.origin.comparison) <
               std::make_pair(b.read.origin.created, b.read.origin.comparison);
    });
    return chosen;
}

}  // namespace

Result<MeasuredAgain> measure_history_again(const Options& options) {
    const Session session = new_session(options);
    std::vector<std::string> left_out;
    Result<std::vector<Chosen>> chosen = chosen_builds(options, session, left_out);
    if (!chosen) {
        return failure(chosen.error());
    }
    if (chosen->empty()) {
        std::string message =
            options.history_path + " holds no stored build that can be measured again";
        for (const std::string& why : left_out) {
            message += "; " + why;
        }
        return failure(message + (left_out.empty()
                                      ? std::string(" (no comparison matches); store comparisons "
                                                    "in the kernel runner with this "
                                                    "ccbench-compare to measure them again")
                                      : std::string()));
    }
    Result<GatheredPrograms> given = gather_programs(options, session);
    if (!given) {
        return failure(given.error());
    }
    if (chosen->size() + given->programs.size() < 2) {
        return failure("--measure-again compares two builds at least: " + options.history_path +
                       " gives one that can be measured again; give --last 2 or more, another "
                       "--tag, or an executable beside it");
    }
    GatheredPrograms gathered;
    std::vector<std::optional<StoredBuild>> origins;
    for (Chosen& build : *chosen) {
        origins.push_back(build.read.origin);
        gathered.stored_numbers.push_back(LoadedProgram{build.read.program, build.read.findings});
        gathered.findings.emplace_back();
        gathered.programs.push_back(std::move(build.program));
    }
    for (std::size_t i = 0; i < given->programs.size(); ++i) {
        origins.push_back(std::nullopt);
        gathered.stored_numbers.push_back(std::nullopt);
        gathered.findings.push_back(std::move(given->findings[i]));
        gathered.programs.push_back(std::move(given->programs[i]));
    }
    Result<Comparison> sitting = measure_programs(options, session, std::move(gathered));
    if (!sitting) {
        return failure(sitting.error());
    }
    MeasuredAgain again = measured_again(options.history_path, std::move(sitting).value(), origins);
    again.left_out = left_out;
    return again;
}
