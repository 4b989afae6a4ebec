#include "time_profile.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "code_summary.h"
#include "kernel_functions.h"

namespace {

// Never a valid index into the groups: it has to be tested for before it is used as one.
constexpr std::size_t no_group = static_cast<std::size_t>(-1);

// The rows measured by one measurement function, and the functions their spans run.
struct Group {
    std::string measurement;
    std::vector<std::size_t> labels;
    std::set<std::string> functions;
};

// With `by_row`, one group per label: the kernel runner says which row each sample is of.
std::vector<Group> measurement_groups(const ProgramCode& code, bool by_row) {
    std::vector<Group> groups;
    for (std::size_t label = 0; label < label_count; ++label) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& each) {
            return !by_row && each.measurement == label_measurements[label];
        });
        if (group == groups.end()) {
            group = groups.insert(groups.end(), Group{label_measurements[label], {}, {}});
        }
        group->labels.push_back(label);
        for (const std::string& name : functions_run(code, label_kernels[label].kernel,
                                                     label_kernels[label].reached_at_run_time)) {
            group->functions.insert(name);
        }
    }
    return groups;
}

// The function a sample landed in, by base name; empty outside the executable's functions.
std::string function_name(const ProgramCode& code, const TimeSample& sample) {
    const std::size_t index =
        sample.in_executable ? function_at(code, sample.address) : no_function;
    return index == no_function ? "" : base_name(code.functions[index].name);
}

// The group a sample alone shows being measured: its function is one group's measurement or is
// run by one group's spans only.
std::size_t anchor_group(const std::vector<Group>& groups, const std::string& name) {
    std::size_t found = no_group;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!name.empty() &&
            (groups[g].measurement == name || groups[g].functions.count(name) > 0)) {
            // A second match makes the name ambiguous. If group A runs f and g and group B runs g,
            // a sample in f anchors to A and a sample in g anchors to none.
            if (found != no_group) {
                return no_group;
            }
            found = g;
        }
    }
    return found;
}

// Each sample's group: its own, or that of the nearest anchors on both sides when they agree.
std::vector<std::size_t> sample_groups(const std::vector<Group>& groups,
                                       const std::vector<std::string>& names) {
    std::vector<std::size_t> own(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        own[i] = anchor_group(groups, names[i]);
    }
    // The forward pass notes the last anchor at or before each sample, the backward pass finds the
    // next one. Anchors A, none, B, none, B become A, none, B, B, B: the second sample lies
    // between A and B and stays unowned.
    std::vector<std::size_t> before(names.size(), no_group);
    std::size_t last = no_group;
    for (std::size_t i = 0; i < names.size(); ++i) {
        last = own[i] != no_group ? own[i] : last;
        before[i] = last;
    }
    last = no_group;
    for (std::size_t i = names.size(); i-- > 0;) {
        last = own[i] != no_group ? own[i] : last;
        if (own[i] == no_group) {
            // At a run's edges one side has no anchor, so samples before the first anchor or after
            // the last one stay unowned.
            own[i] = before[i] == last ? last : no_group;
        }
    }
    return own;
}

// Where a sample outside the row's functions lies: its kind, and for a named place its name.
using Place = std::pair<PlaceKind, std::string>;

Place elsewhere_place(const ProgramCode& code, const TimeSample& sample) {
    if (!sample.in_executable) {
        return sample.place.empty() ? Place{PlaceKind::unknown, ""}
                                    : Place{PlaceKind::named, sample.place};
    }
    const std::size_t index = function_at(code, sample.address);
    return index == no_function ? Place{PlaceKind::outside_functions, ""}
                                : Place{PlaceKind::named, display_name(code.functions[index].name)};
}

}  // namespace

TimeProfile profile_time(const ProgramCode& code, const SampledRuns& runs) {
    TimeProfile profile;
    profile.runs = runs.runs;
    profile.reports = runs.reports;
    profile.runner_seconds = runs.runner_seconds;
    profile.runner_span_ticks = runs.runner_span_ticks;
    profile.samples = empty_costs(code);
    const bool by_row = std::any_of(runs.samples.begin(), runs.samples.end(), [](const auto& run) {
        return std::any_of(run.begin(), run.end(),
                           [](const TimeSample& sample) { return sample.row < label_count; });
    });
    const std::vector<Group> groups = measurement_groups(code, by_row);
    std::vector<RowTime> times(groups.size());
    std::vector<std::map<Place, std::uint64_t>> places(groups.size());
    for (const std::vector<TimeSample>& run : runs.samples) {
        std::vector<std::string> names;
        for (const TimeSample& sample : run) {
            if (sample.in_executable) {
                add_cost(code, sample.address, 1, profile.samples);
            } else {
                ++profile.samples.total;
                ++profile.samples.outside_executable;
            }
            names.push_back(function_name(code, sample));
        }
        std::vector<std::size_t> owner;
        if (by_row) {
            for (const TimeSample& sample : run) {
                owner.push_back(sample.row < label_count ? sample.row : no_group);
            }
        } else {
            owner = sample_groups(groups, names);
        }
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (owner[i] == no_group) {
                continue;
            }
            const Group& group = groups[owner[i]];
            RowTime& time = times[owner[i]];
            if (by_row ? run[i].measurement : names[i] == group.measurement) {
                ++time.measurement;
            } else if (group.functions.count(names[i]) > 0) {
                ++time.kernel;
                const auto& instructions = profile.samples.by_instruction;
                const auto at = instructions.upper_bound(run[i].address);
                if (at != instructions.begin()) {
                    ++time.by_instruction[std::prev(at)->first];
                }
            } else {
                ++time.elsewhere;
                ++places[owner[i]][elsewhere_place(code, run[i])];
            }
        }
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const auto& [place, samples] : places[g]) {
            times[g].places.push_back({place.second, samples, place.first});
        }
        std::stable_sort(times[g].places.begin(), times[g].places.end(),
                         [](const PlaceSamples& a, const PlaceSamples& b) {
                             return a.samples > b.samples;
                         });
        for (const std::size_t label : groups[g].labels) {
            profile.rows[label] = times[g];
        }
    }
    return profile;
}
