// An executable's time samples laid onto its code and onto the report's rows. A row's time is
// what lies in the functions its timed span runs; the samples in its measurement function (the
// counter readings, the refill of a sort's input, the sampling loop) are counted apart, as are
// the samples that fall elsewhere (the PLT, a library, the system) while it is measured.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "code_costs.h"
#include "report_format.h"
#include "time_samples.h"

// Where samples landed outside the row's functions.
enum class PlaceKind {
    named,              // `place` names it
    outside_functions,  // in the executable, in none of the functions it lists
    unknown,            // outside the executable, where perf named nothing
};

// Samples outside the row's functions at one place, and how many.
struct PlaceSamples {
    std::string place;  // of a named place: "libc.so.6 malloc", "[kernel.kallsyms]"
    std::uint64_t samples = 0;
    PlaceKind kind = PlaceKind::named;
};

struct RowTime {
    std::uint64_t kernel = 0;          // in the functions the row's timed span runs
    std::uint64_t measurement = 0;     // in its measurement function, around the kernel
    std::uint64_t elsewhere = 0;       // while it was measured, in the PLT, a library or the system
    std::vector<PlaceSamples> places;  // of those, most first
    // The kernel's samples by the address of the instruction they landed in: a function that
    // several rows run ("increment") has the samples of each row apart.
    std::map<std::uint64_t, std::uint64_t> by_instruction;
};

struct TimeProfile {
    std::string problem;  // why there are no samples (the sampling's failure); empty when there are
    unsigned runs = 0;    // runs sampled
    double runner_seconds = 0;     // or sampled in the kernel runner for this long (time_samples.h)
    double runner_span_ticks = 0;  // there, what each figure holds of the span around a call
    std::vector<Figures> reports;  // the figures the sampled runs printed, where valid
    CodeCosts samples;             // every sample, laid onto the code
    // Per label. In whole runs, rows measured by one function in one stretch ("cmin(0)",
    // "cmin(R)") cannot be told apart by where their samples fell, and share their figures; the
    // kernel runner says each sample's row.
    std::array<RowTime, label_count> rows{};
};

// The samples of `runs` laid onto `code`. Each sample in the executable is in a function; one in
// a row's measurement function, or in a function that only one row's span runs, says which row
// is being measured. A sample anywhere else (a function several rows run, the PLT, a library,
// the system) belongs to a row when the nearest such samples before and after it in the same run
// say the same row, and to none otherwise. Samples of the kernel runner say their row (and
// whether they fell in the measurement around the kernel) themselves.
TimeProfile profile_time(const ProgramCode& code, const SampledRuns& runs);
