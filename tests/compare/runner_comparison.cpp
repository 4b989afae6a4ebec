#include "runner_comparison.h"

#include <cmath>
#include <vector>

#include "block_figures.h"

namespace {

// Build `build`'s mean ticks a call of `label` in copy `copy` in sweep `sweep`: placement moves a
// row by up to 6%, a sweep by a little.
double ticks_per_call(std::size_t build, std::size_t label, std::size_t copy, std::size_t sweep) {
    double ticks = 2000.0 * static_cast<double>(label + 1) *
                   (1 + 0.02 * static_cast<double>((copy * 5 + label) % 4)) *
                   (1 + 0.001 * static_cast<double>((sweep * 3 + copy) % 5));
    if (build >= 1) {
        ticks *= label == 2 ? 0.5 : label == 8 ? 2.8 : 1.0;
    }
    if (build >= 2) {
        ticks *= 0.75;
    }
    return ticks;
}

}  // namespace

Program runner_program(const std::string& name, std::size_t build) {
    Program program;
    program.path = "build/" + name + "/ccbench";
    program.sha256 = std::string(63, 'c') + static_cast<char>('0' + build);
    program.measured_at = "2027-01-04T10:00:00Z";
    program.processor = "Test processor";
    program.build.compiler = {build == 1 ? "Debian clang version 14.0.6"
                                         : "GCC: (Debian 12.2.0-14) 12.2.0"};
    program.build.command_lines = {"GNU C++17 12.2.0 -O" + std::to_string(2 + build % 2)};
    RunnerBuild runner;
    KernelArchive& archive = runner.archive;
    archive.path = program.path + "-kernels.a";
    archive.sha256 = std::string(63, 'a') + static_cast<char>('0' + build);
    archive.compiler_id = build == 1 ? "Clang" : "GNU";
    archive.compiler_version = build == 1 ? "14.0.6" : "12.2.0";
    archive.compiler_path = build == 1 ? "/usr/bin/clang++" : "/usr/bin/c++";
    archive.compiler =
        archive.compiler_id + " " + archive.compiler_version + " " + archive.compiler_path;
    archive.build_type = "Release";
    archive.flags = "-O3 -DNDEBUG";
    archive.executable_sha256 = program.sha256;
    for (std::size_t copy = 0; copy < runner_placements; ++copy) {
        RunnerCopy each;
        each.build = build;
        each.copy = copy;
        each.offset = 16 * ((copy * 37 + build * 11) % 256);
        each.address = 0x410000 + 0x8000 * (build * runner_placements + copy) + each.offset;
        runner.copies.push_back(each);
        program.layouts.push_back({program.path, each.offset, {}});
    }
    std::uint64_t started = 1000;
    std::size_t slot = 0;
    for (std::size_t sweep = 0; sweep < runner_sweeps; ++sweep) {
        for (std::size_t label = 0; label < label_count; ++label) {
            for (std::size_t copy = 0; copy < runner_placements; ++copy) {
                MeasuredBlock block;
                block.slot = slot++;
                block.label = label;
                block.copy = copy;
                // Every third block has a call or two the scheduler interrupted, each a slice of
                // three million ticks; the figure is of its hundred others.
                const std::uint32_t interrupted =
                    (copy + sweep + label) % 3 == 0 ? 1 + copy % 2 : 0;
                block.kept_calls = 100;
                block.kept_ticks = static_cast<std::uint64_t>(
                    std::llround(100 * ticks_per_call(build, label, copy, sweep)));
                block.calls = 100 + interrupted;
                block.ticks = block.kept_ticks + std::uint64_t{3000000} * interrupted;
                block.empty_spans = 256;
                block.empty_ticks = 256 * 52 + (copy + sweep) % 7;
                block.started = started;
                started += block.ticks + block.empty_ticks + 40000;
                runner.blocks.push_back(block);
            }
        }
    }
    const RunnerFigures figures = block_figures(runner.copies.size(), runner.blocks);
    program.runs = figures.runs;
    program.run_layouts = figures.run_layouts;
    program.run_reading_costs = figures.run_reading_costs;
    program.reading_cost = figures.reading_cost;
    program.runner = runner;
    Figures whole{};
    for (std::size_t label = 0; label < label_count; ++label) {
        whole[label] = static_cast<std::uint32_t>(
            std::lround(ticks_per_call(build, label, 0, 0) * 1.1 + 9200));
    }
    program.whole_run = whole;
    return program;
}

InstructionCounts runner_counts(std::size_t build) {
    InstructionCounts counts;
    counts.counted = true;
    for (std::size_t label = 0; label < label_count; ++label) {
        counts.labels[label] = {10000, 50000 * (label + 1) + 1000 * build, 0, 0, 0};
    }
    return counts;
}

Comparison runner_comparison(std::size_t builds, bool loaded_baseline) {
    static const char* const names[] = {"first", "second", "third"};
    Session session;
    session.created = "2027-01-04T10:00:00Z";
    session.environment.processor = "Test processor";
    session.environment.host = "bench-1";
    session.environment.kernel = "6.1.0-28-amd64";
    session.timeout_seconds = 120;
    session.layout_seed = 4242;
    session.instrument = Instrument::kernel_runner;
    session.stop_reason = StopReason::runner_plan;
    session.processor_pinned = 3;
    session.run_seconds = 71.5;
    session.reading_cost.batches = {9250.5, 9198.25};
    session.runs = static_cast<unsigned>(runner_sweeps * runner_placements);
    RunnerSession& runner = session.runner.emplace();
    runner.sha256 = std::string(64, 'f');
    runner.placements = runner_placements;
    runner.sweeps = runner_sweeps;
    runner.ticks_per_second = 2.45e9;
    runner.planned_seconds = 60;
    runner.deadline_seconds = 75;
    runner.block_seconds =
        60.0 / static_cast<double>(label_count * runner_placements * runner_sweeps * builds);
    runner.slots_planned = label_count * runner_placements * runner_sweeps;
    runner.slots_run = runner.slots_planned;
    runner.seconds = 61.25;
    std::vector<Program> programs;
    for (std::size_t build = 0; build < builds; ++build) {
        programs.push_back(runner_program(names[build], build));
    }
    if (loaded_baseline) {
        Program& baseline = programs[0];
        baseline.loaded_from = "saved.json";
        baseline.measured_at = "2027-01-02T09:00:00Z";
        for (RunnerCopy& copy : baseline.runner->copies) {
            copy.build = 0;
        }
    }
    Comparison comparison = compare(session, programs);
    for (std::size_t build = 0; build < builds; ++build) {
        comparison.executables[build].findings.counts = runner_counts(build);
    }
    return comparison;
}
