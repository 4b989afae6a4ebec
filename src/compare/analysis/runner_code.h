// The kernel runner's counts and time samples turned back into a build's own. A copy's code is the
// build's byte for byte, only where it lies differs, so an address `offset` bytes into a copy's
// function is that many bytes into the same function of the build's executable: the runner's
// symbols say which copy and function an address is in, the executable's where that function
// lies. The runner's own code around the kernels (its driver, the copy entry's timing and
// preparation of each row) belongs to no build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "code_costs.h"
#include "instruction_counts.h"
#include "kernel_runner_data.h"
#include "result.h"
#include "time_samples.h"

// Where an address of a runner lies: `offset` bytes into the function `function` (its name
// without the copy's prefix) of the copy `copy` (an index into the copies given).
struct CopyPlace {
    std::size_t copy = 0;
    std::string function;
    std::uint64_t offset = 0;
};

// The functions of a runner's copies, by address.
class CopyFunctions {
public:
    explicit CopyFunctions(const std::vector<RunnerCopy>& copies);
    // The copy and function whose bytes hold `address`, if any does.
    std::optional<CopyPlace> locate(std::uint64_t address) const;

private:
    struct Span {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::size_t copy = 0;
        std::string function;
    };
    std::vector<Span> spans_;  // by start
};

// A build's functions by their names in its symbol table (mangled, as a copy's are).
class BuildFunctions {
public:
    explicit BuildFunctions(const std::vector<ElfSymbol>& symbols);
    // The address `offset` bytes into the build's function `name`; none where its symbol table
    // has no function of that name, or two, or the offset lies past its end.
    std::optional<std::uint64_t> address(const std::string& name, std::uint64_t offset) const;

private:
    struct Place {
        std::uint64_t address = 0;
        std::uint64_t size = 0;
        bool ambiguous = false;
    };
    std::map<std::string, Place> by_name_;
};

// Each label's count from the runner's profile of a copy: the calls of the label's kernel (the
// copy's function of that base name) that the row's counted stretch made, and everything they
// executed, as label_counts takes them from a whole run. `problem` says why there are none: the
// profile lacks a row's stretches, or the copy its kernel, or the stretch its calls.
InstructionCounts runner_label_counts(const RunnerCountProfile& counted);

// Whether the profile gives every label's count, or why not: what one must hold to be used or
// kept in the count cache.
Status has_every_runner_label(const RunnerCountProfile& counted);

// The runner's counts laid onto the build's code: each label's counted calls alone (its counted
// stretch less its preparation alone), and the whole as one run of ccbench executes it: each row's
// preparation once and its calls as many times as ccbench makes them (label_samples), which the
// calls counted divide. What lies in no function of the build is outside the executable.
struct RunnerCodeCosts {
    std::vector<CodeCosts> labels;
    CodeCosts whole;
};
Result<RunnerCodeCosts> runner_code_costs(const ProgramCode& code,
                                          const RunnerCountProfile& counted);

// The samples the runner took in the stretches of `build`'s copies, as samples of the build's
// executable (whose symbols are `symbols`): each with the row of its stretch; one in a copy's
// function that the build defines at the build's address of that instruction, one in the copy's
// other code marked as the measurement around the kernel, one elsewhere in the runner named as
// "kernel runner" and the symbol perf gave. Samples outside every stretch are left out. With the
// build's figures from its stretches (each row's ticks per call, as ccbench reports it), the
// stretches' seconds and the mean ticks of their empty spans.
SampledRuns runner_build_samples(const RunnerSampling& sampling,
                                 const std::vector<RunnerCopy>& copies, std::size_t build,
                                 const std::vector<ElfSymbol>& symbols);

// The seconds one whole run of a build of ccbench takes, from the runner's calibration of its copy
// `copy`: each row's samples (label_samples) at the copy's ticks per call, each with one of
// ccbench's own counter readings of `reading_ticks` more (the runner's spans hold a cheaper one).
double whole_run_seconds(const RunnerCalibration& calibration, std::size_t copy,
                         double reading_ticks);
