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
#include "kernel_runner_data.h"
#include "report_format.h"
#include "result.h"
#include "time_samples.h"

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

// Rounds of the kernel runner's sample mode: every row of every copy sampled in four stretches
// spread over the time, so that a host that slows for a while slows every row and build alike.
constexpr std::size_t sampled_rounds = 4;

// Runs the kernel runner at `runner` in its sample mode under perf record -e cpu-clock (its clock
// CLOCK_MONOTONIC, the driver's), each of `copies` (indexes among its copies) for `seconds` in
// all, its rows' stretches in sampled_rounds rounds; reads back the samples and the stretches.
// A missing or refused perf, a run that fails or prints what the sample mode does not, or no
// samples: a failure saying why.
Result<RunnerSampling> sample_kernel_runner(const std::string& runner,
                                            const std::vector<std::size_t>& copies, double seconds,
                                            double time_limit);

// The samples of `perf script --ns --show-mmap-events -F time,ip,sym,dso` of a run of the runner
// whose path the kernel names `runner` (its mappings as parse_perf_script reads them, each
// sample's time first). Lines that fit neither are skipped.
std::vector<RunnerSample> parse_runner_perf_script(std::string_view text, const std::string& runner,
                                                   const std::vector<ElfSection>& sections);

// The sample mode's output: a "sampled" line per stretch, every round's rows of every copy in
// turn, then "done <nanoseconds>"; or what is wrong, naming the first line that does not fit.
Result<RunnerSampling> parse_sample_output(const std::string& out,
                                           const std::vector<std::size_t>& copies,
                                           std::size_t rounds);
