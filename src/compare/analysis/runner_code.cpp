#include "runner_code.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "disassembly.h"
#include "kernel_functions.h"

namespace {

// The triggers of the count mode's parts (driver.cpp), in the order of each row's stretches.
const std::string warm_up_trigger = "--dump-after=ccbench_row_warm_up";
const std::string prepared_trigger = "--dump-after=ccbench_row_prepared";
const std::string counted_trigger = "--dump-after=ccbench_row_counted";
// The function whose calls are a row's counted stretch.
const std::string counted_function = "ccbench_row_counted";

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The demangled name of a symbol, or the symbol itself where it is no C++ name.
std::string demangled(const std::string& symbol) {
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(symbol.c_str(), nullptr,
                                                                          nullptr, &status),
                                                      std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

// Each row's three parts, in order; empty where the profile is not the count mode's.
struct RowParts {
    const CallgrindPart* prepared = nullptr;
    const CallgrindPart* counted = nullptr;
};

Result<std::vector<RowParts>> row_parts(const CallgrindProfile& profile) {
    std::vector<const CallgrindPart*> parts;
    for (const CallgrindPart& part : profile.parts) {
        if (part.trigger == warm_up_trigger || part.trigger == prepared_trigger ||
            part.trigger == counted_trigger) {
            parts.push_back(&part);
        }
    }
    if (parts.size() != 3 * label_count) {
        return failure("the profile has " + std::to_string(parts.size()) +
                       " stretches of the rows, not three per row (" +
                       std::to_string(3 * label_count) + ")");
    }
    std::vector<RowParts> rows;
    for (std::size_t label = 0; label < label_count; ++label) {
        const CallgrindPart* const* row = &parts[3 * label];
        if (row[0]->trigger != warm_up_trigger || row[1]->trigger != prepared_trigger ||
            row[2]->trigger != counted_trigger) {
            return failure(std::string("the stretches of ") + report_labels[label] +
                           " are not its warm-up, its preparation and its counted calls in turn");
        }
        if (!event_index(*row[1], "Ir") || !event_index(*row[2], "Ir")) {
            return failure("the profile does not count executed instructions (Ir)");
        }
        rows.push_back({row[1], row[2]});
    }
    return rows;
}

// The copy's function that is the label's kernel, as the profile names it: the prefix and the
// symbol whose demangled base name is the kernel's, no clone of it.
std::string kernel_symbol(const RunnerCountProfile& counted, const LabelKernel& label) {
    for (const RunnerFunction& function : counted.functions) {
        const std::string name = demangled(function.name);
        if (base_name(name) == label.kernel && clone_suffix(name).empty()) {
            return counted.prefix + function.name;
        }
    }
    return "";
}

std::string plain_name(const CallgrindFunction& function) {
    return std::string(without_recursion_level(function.name));
}

// The calls of `kernel` that the counted stretch made (from ccbench_row_counted or what it calls,
// not from the kernel itself), their number and the instructions they executed.
void count_calls(const CallgrindPart& part, const std::string& kernel, LabelCount& count) {
    std::vector<std::string> names;
    for (const CallgrindFunction& function : part.functions) {
        names.push_back(plain_name(function));
    }
    const std::vector<bool> reached = reached_short_of(part, names, counted_function, kernel);
    const std::size_t event = *event_index(part, "Ir");
    for (const CallgrindCall& call : part.calls) {
        if (reached[call.caller] && plain_name(part.functions[call.callee]) == kernel &&
            event < call.inclusive.size()) {
            count.calls = saturating_sum(count.calls, call.count);
            count.instructions = saturating_sum(count.instructions, call.inclusive[event]);
        }
    }
}

// Each instruction's count in the runner's file in one part.
const std::map<std::uint64_t, Costs>* runner_instructions(const CallgrindPart& part,
                                                          const std::string& object) {
    const auto found = part.instructions.find(object);
    return found == part.instructions.end() ? nullptr : &found->second;
}

std::uint64_t part_total(const CallgrindPart& part, std::size_t event) {
    return event < part.totals.size() ? part.totals[event] : 0;
}

// Adds `count` of the runner's instruction at `address` to `costs`: at the build's address of it
// where it lies in a function of the build's copy, outside the executable otherwise.
void add_runner_cost(const ProgramCode& code, const CopyFunctions& copy,
                     const BuildFunctions& build, std::uint64_t address, std::uint64_t count,
                     CodeCosts& costs) {
    const std::optional<CopyPlace> place = copy.locate(address);
    const std::optional<std::uint64_t> own =
        place ? build.address(place->function, place->offset) : std::nullopt;
    if (own) {
        add_cost(code, *own, count, costs);
    } else {
        costs.total = saturating_sum(costs.total, count);
        costs.outside_executable = saturating_sum(costs.outside_executable, count);
    }
}

std::uint64_t cost_at(const std::map<std::uint64_t, Costs>* instructions, std::uint64_t address,
                      std::size_t event) {
    if (instructions == nullptr) {
        return 0;
    }
    const auto found = instructions->find(address);
    return found == instructions->end() || event >= found->second.size() ? 0 : found->second[event];
}

}  // namespace

CopyFunctions::CopyFunctions(const std::vector<RunnerCopy>& copies) {
    for (std::size_t copy = 0; copy < copies.size(); ++copy) {
        for (const RunnerFunction& function : copies[copy].functions) {
            if (function.size > 0 && function.address <= UINT64_MAX - function.size) {
                spans_.push_back(
                    {function.address, function.address + function.size, copy, function.name});
            }
        }
    }
    std::stable_sort(spans_.begin(), spans_.end(),
                     [](const Span& a, const Span& b) { return a.start < b.start; });
}

std::optional<CopyPlace> CopyFunctions::locate(std::uint64_t address) const {
    auto at =
        std::upper_bound(spans_.begin(), spans_.end(), address,
                         [](std::uint64_t value, const Span& span) { return value < span.start; });
    if (at == spans_.begin() || std::prev(at)->end <= address) {
        return std::nullopt;
    }
    --at;
    // Two names at one address (a constructor's aliases) are one function: the first is taken.
    while (at != spans_.begin() && std::prev(at)->start == at->start) {
        --at;
    }
    return CopyPlace{at->copy, at->function, address - at->start};
}

BuildFunctions::BuildFunctions(const std::vector<ElfSymbol>& symbols) {
    for (const ElfSymbol& symbol : symbols) {
        if (symbol.type != STT_FUNC || symbol.section == SHN_UNDEF || symbol.size == 0) {
            continue;
        }
        const auto [at, inserted] =
            by_name_.emplace(symbol.name, Place{symbol.value, symbol.size, false});
        if (!inserted && (at->second.address != symbol.value || at->second.size != symbol.size)) {
            at->second.ambiguous = true;
        }
    }
}

std::optional<std::uint64_t> BuildFunctions::address(const std::string& name,
                                                     std::uint64_t offset) const {
    const auto found = by_name_.find(name);
    if (found == by_name_.end() || found->second.ambiguous || offset >= found->second.size) {
        return std::nullopt;
    }
    return found->second.address + offset;
}

InstructionCounts runner_label_counts(const RunnerCountProfile& counted) {
    InstructionCounts counts;
    const Result<std::vector<RowParts>> rows = row_parts(counted.profile);
    if (!rows) {
        counts.problem = rows.error();
        return counts;
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        const LabelKernel& expected = label_kernels[label];
        const std::string kernel = kernel_symbol(counted, expected);
        if (kernel.empty()) {
            counts.problem = std::string("the copy has no function ") + expected.kernel +
                             ", the kernel of " + report_labels[label];
            return counts;
        }
        LabelCount& count = counts.labels[label];
        count_calls(*(*rows)[label].counted, kernel, count);
        if (count.calls != counted.calls) {
            counts.problem = std::string("the counted stretch of ") + report_labels[label] +
                             " made " + std::to_string(count.calls) + " calls of " +
                             expected.kernel + ", not " + std::to_string(counted.calls);
            return counts;
        }
    }
    counts.counted = true;
    return counts;
}

Status has_every_runner_label(const RunnerCountProfile& counted) {
    const InstructionCounts counts = runner_label_counts(counted);
    return counts.counted ? Status() : failure(counts.problem);
}

Result<RunnerCodeCosts> runner_code_costs(const ProgramCode& code,
                                          const RunnerCountProfile& counted) {
    const Result<std::vector<RowParts>> rows = row_parts(counted.profile);
    if (!rows) {
        return failure(rows.error());
    }
    const CopyFunctions copy({RunnerCopy{0, 0, 0, 0, counted.functions}});
    const BuildFunctions build(code.symbols);
    RunnerCodeCosts costs;
    costs.whole = empty_costs(code);
    for (std::size_t label = 0; label < label_count; ++label) {
        const CallgrindPart& prepared = *(*rows)[label].prepared;
        const CallgrindPart& calls = *(*rows)[label].counted;
        const std::size_t prepared_event = *event_index(prepared, "Ir");
        const std::size_t event = *event_index(calls, "Ir");
        // ccbench's calls of the row over those counted: a whole number (counted_calls divides
        // every row's samples), so that the scaled counts are exact.
        const std::uint64_t scale =
            label_samples[label] / std::max<std::uint64_t>(counted.calls, 1);
        CodeCosts own = empty_costs(code);
        std::uint64_t in_runner = 0;
        std::uint64_t in_runner_prepared = 0;
        const auto* const counted_in = runner_instructions(calls, counted.object);
        const auto* const prepared_in = runner_instructions(prepared, counted.object);
        if (counted_in != nullptr) {
            for (const auto& [address, cost] : *counted_in) {
                const std::uint64_t count = event < cost.size() ? cost[event] : 0;
                const std::uint64_t before = cost_at(prepared_in, address, prepared_event);
                const std::uint64_t alone = count > before ? count - before : 0;
                in_runner = saturating_sum(in_runner, count);
                add_runner_cost(code, copy, build, address, alone, own);
                add_runner_cost(code, copy, build, address,
                                saturating_sum(before, alone > UINT64_MAX / scale ? UINT64_MAX
                                                                                  : alone * scale),
                                costs.whole);
            }
        }
        if (prepared_in != nullptr) {
            for (const auto& [address, cost] : *prepared_in) {
                in_runner_prepared =
                    saturating_sum(in_runner_prepared,
                                   prepared_event < cost.size() ? cost[prepared_event] : 0);
            }
        }
        // The libraries' and the system's part: the counted stretch's total beyond the runner's
        // file, less the preparation's.
        const std::uint64_t elsewhere =
            part_total(calls, event) > in_runner ? part_total(calls, event) - in_runner : 0;
        const std::uint64_t elsewhere_prepared =
            part_total(prepared, prepared_event) > in_runner_prepared
                ? part_total(prepared, prepared_event) - in_runner_prepared
                : 0;
        const std::uint64_t library =
            elsewhere > elsewhere_prepared ? elsewhere - elsewhere_prepared : 0;
        own.total = saturating_sum(own.total, library);
        own.outside_executable = saturating_sum(own.outside_executable, library);
        const std::uint64_t scaled = library > UINT64_MAX / scale ? UINT64_MAX : library * scale;
        costs.whole.total = saturating_sum(costs.whole.total, scaled);
        costs.whole.outside_executable = saturating_sum(costs.whole.outside_executable, scaled);
        costs.labels.push_back(std::move(own));
    }
    return costs;
}

SampledRuns runner_build_samples(const RunnerSampling& sampling,
                                 const std::vector<RunnerCopy>& copies, std::size_t build,
                                 const std::vector<ElfSymbol>& symbols) {
    const CopyFunctions located(copies);
    const BuildFunctions own(symbols);
    std::vector<const SampledStretch*> stretches;
    std::array<std::uint64_t, label_count> calls{};
    std::array<std::uint64_t, label_count> ticks{};
    double seconds = 0;
    std::uint64_t empty_spans = 0;
    std::uint64_t empty_ticks = 0;
    for (const SampledStretch& stretch : sampling.stretches) {
        if (stretch.copy < copies.size() && copies[stretch.copy].build == build &&
            stretch.label < label_count && stretch.end >= stretch.start) {
            stretches.push_back(&stretch);
            empty_spans = saturating_sum(empty_spans, stretch.empty_spans);
            empty_ticks = saturating_sum(empty_ticks, stretch.empty_ticks);
            calls[stretch.label] = saturating_sum(calls[stretch.label], stretch.calls);
            ticks[stretch.label] = saturating_sum(ticks[stretch.label], stretch.ticks);
            seconds += static_cast<double>(stretch.end - stretch.start) * 1e-9;
        }
    }
    std::sort(stretches.begin(), stretches.end(),
              [](const SampledStretch* a, const SampledStretch* b) { return a->start < b->start; });
    SampledRuns runs;
    runs.runs = 1;
    runs.runner_seconds = seconds;
    runs.runner_span_ticks =
        empty_spans == 0 ? 0 : static_cast<double>(empty_ticks) / static_cast<double>(empty_spans);
    runs.samples.emplace_back();
    for (const RunnerSample& sample : sampling.samples) {
        const auto after = std::upper_bound(stretches.begin(), stretches.end(), sample.time,
                                            [](std::int64_t time, const SampledStretch* stretch) {
                                                return time < stretch->start;
                                            });
        if (after == stretches.begin() || sample.time >= (*std::prev(after))->end) {
            continue;
        }
        TimeSample taken;
        taken.row = (*std::prev(after))->label;
        const std::optional<CopyPlace> place =
            sample.in_runner ? located.locate(sample.address) : std::nullopt;
        const std::optional<std::uint64_t> address =
            place && copies[place->copy].build == build
                ? own.address(place->function, place->offset)
                : std::nullopt;
        if (address) {
            taken.in_executable = true;
            taken.address = *address;
        } else if (place && copies[place->copy].build == build) {
            taken.measurement = true;
        } else if (sample.in_runner) {
            taken.place = "kernel runner" + (sample.place.empty() ? "" : " " + sample.place);
        } else {
            taken.place = sample.place;
        }
        runs.samples.front().push_back(std::move(taken));
    }
    Figures figures{};
    for (std::size_t label = 0; label < label_count; ++label) {
        const double per_call =
            calls[label] == 0
                ? 0
                : std::round(static_cast<double>(ticks[label]) / static_cast<double>(calls[label]));
        figures[label] = static_cast<std::uint32_t>(std::min(per_call, 4294967295.0));
    }
    runs.reports.push_back(figures);
    return runs;
}

double whole_run_seconds(const RunnerCalibration& calibration, std::size_t copy,
                         double reading_ticks) {
    if (copy >= calibration.ticks_per_call.size() || !(calibration.ticks_per_second > 0)) {
        return 0;
    }
    double ticks = 0;
    for (std::size_t label = 0; label < label_count; ++label) {
        ticks += static_cast<double>(label_samples[label]) *
                 (calibration.ticks_per_call[copy][label] + reading_ticks);
    }
    return ticks / calibration.ticks_per_second;
}
