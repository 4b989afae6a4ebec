// Where an executable spends its time: runs of it under `perf record` with the software clock
// `cpu-clock` (a timer, which works in a virtual machine without hardware counters), read back
// with `perf script`. Every sample in the executable is turned into an address of the file, as
// its symbol table gives them, through the mappings perf recorded; a sample elsewhere (a shared
// library, the system) keeps the object and the symbol perf names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "elf_file.h"
#include "report_format.h"
#include "result.h"

// Runs sampled of each executable: a run of ccbench gives some 13000 samples in 3.4 s here, and
// three runs put even its short kernels' instructions on a few hundred samples.
constexpr unsigned default_sampled_runs = 3;
// Samples per second: perf's own default for a clock event, well below the kernel's usual limit
// (perf_event_max_sample_rate, 100000), and light enough not to distort a run.
constexpr unsigned sample_frequency = 4000;
// Longest a sampled run may take with perf around it: as long as one run of the comparison.
constexpr double default_sampled_run_limit = 120;
// Most text read of one `perf script`: about 60 bytes a sample, some 0.8 MB for a run of ccbench
// and 4 MB for a slow machine's 15 s; a million samples fit.
constexpr std::size_t largest_perf_script = std::size_t{64} << 20;
// Longest text kept of where a sample outside the executable fell: a library and a symbol.
constexpr std::size_t longest_place = 160;

struct TimeSample {
    bool in_executable = false;
    // In the executable: the address its symbol table would give that instruction; 0 where the
    // sample lies in a mapping of the file that no loaded section holds.
    std::uint64_t address = 0;
    // Elsewhere: the object's file name and the symbol, "libc.so.6 malloc", "[kernel.kallsyms]".
    std::string place;
};

struct SampledRuns {
    unsigned runs = 0;                            // runs sampled
    std::vector<std::vector<TimeSample>> samples;  // per run, in the order they were taken
    std::vector<Figures> reports;  // the figures of each run that printed a valid report
};

// The samples of one run from the text of `perf script --show-mmap-events -F ip,sym,dso`: the
// executable's code mappings from its PERF_RECORD_MMAP lines (matched by `executable`, its path
// as the kernel names it), then one sample per line. Lines that fit neither are skipped.
std::vector<TimeSample> parse_perf_script(std::string_view text, const std::string& executable,
                                          const std::vector<ElfSection>& sections);

// Whether perf may sample here, from the text of /proc/sys/kernel/perf_event_paranoid and
// whether this process runs as root; when not, why. Above 2 (Debian's default) only a
// privileged user may sample at all.
Status perf_permitted(const std::string& paranoid, bool root);

// Runs the executable at `path` `runs` times under `perf record -e cpu-clock`, each within
// `time_limit` seconds, and reads the samples back. perf is looked up on PATH. A missing or
// refused perf, a run that fails, or runs that yield no samples at all: a failure saying why.
Result<SampledRuns> sample_runs(const std::string& path, unsigned runs, double time_limit);
