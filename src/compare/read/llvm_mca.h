// LLVM's machine code analyser, llvm-mca, run on one loop: the cycles a model of the processor
// takes per iteration, the bound its resources alone set, and what holds the loop back (its
// bottleneck analysis). Run as a child process on a file of assembly, its output read back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hot_loop.h"
#include "result.h"

// Longest a run may take. The longest hot loop of the real builds, 124 instructions, takes 0.14 s
// alone and 0.24 s beside 14 more at once on 15 processors; most take 0.03 s. 10 s leaves forty
// times that for a slower or busier machine, and a hung llvm-mca costs the tool 10 s once (the
// modeller runs it no more after a time-out).
constexpr double mca_time_limit = 10;
// Most output read: the summary and bottleneck views of a loop take a few kilobytes.
constexpr std::size_t largest_mca_output = std::size_t{1} << 20;

// Reads llvm-mca's output (the summary and bottleneck views) of a loop of `instructions`
// instructions; fails, saying what is missing, when the output lacks the summary or simulated a
// different number of instructions (a line llvm-mca could not read is left out of the model).
Result<LoopAnalysis> parse_mca_output(std::string_view text, std::size_t instructions);

// Whether llvm-mca's standard error `errors` holds no error about `assembly`, the text it was
// given: it goes on past a line it cannot read, leaving the line out of the model, so any error is
// a failure. The first error ("<file>:3:1: error: unexpected token") names the line of the
// assembly it is about, where it names one that is there: "llvm-mca cannot read \"bnd jmp .L1\":
// unexpected token"; else "llvm-mca cannot read the loop: ...".
Status check_mca_errors(std::string_view errors, std::string_view assembly);

// The processor llvm-mca models, and why that one.
struct McaProcessor {
    std::string name;    // the -mcpu value: "znver3"
    std::string reason;  // "the host, as llvm-mca detects it" or the fallback taken
};

// The -mcpu for the processor of this machine: the host as llvm-mca itself detects it (its
// "--version" names it "Host CPU"), when it is one whose scheduling llvm-mca models. Otherwise
// (an unknown or newer processor: "(unknown)") the newest model of the processor's maker that
// LLVM 14 has, by the maker its name (`processor_name`, the brand string) gives: "znver3" for
// AMD, "icelake-server" for Intel; else llvm-mca's generic "x86-64" (Sandy Bridge's scheduling).
McaProcessor mca_processor(std::string_view host_cpu, std::string_view processor_name);

// The host processor named in the text of `llvm-mca --version`, or empty.
std::string host_cpu_of(std::string_view version_text);

// llvm-mca on PATH: llvm-mca-14, the version this reading is written for, else llvm-mca; or,
// where there is neither, a message saying how to install it.
Result<std::string> find_llvm_mca();

// The processor to model here (mca_processor), from `tool --version` and the brand string.
Result<McaProcessor> this_processor(const std::string& tool, const std::string& processor_name);

// Runs `tool` on `assembly` (x86-64, AT&T syntax) of `instructions` instructions for the
// processor `mcpu`, with its bottleneck analysis: the analysis, or why there is none (the tool
// failing, an instruction it cannot read, named by its number in the loop); `timed_out` says
// whether it was ended at mca_time_limit.
Result<LoopAnalysis> run_llvm_mca(const std::string& tool, const std::string& assembly,
                                  std::size_t instructions, const std::string& mcpu,
                                  bool& timed_out);

// llvm-mca and the processor it models, found once for all the loops of a run. Once a run of it
// does not finish, no later loop is given to it: each would wait out the time limit too.
class LoopModeller {
public:
    // For the processor whose brand string is `processor_name` (the machine the runs ran on).
    explicit LoopModeller(const std::string& processor_name);

    // Whether there is an llvm-mca to run, or why not: then no loop is modelled.
    const Status& available() const { return available_; }
    // The -mcpu modelled and why that one; without llvm-mca, no name and why there is none.
    const McaProcessor& processor() const { return processor_; }

    // run_llvm_mca on `assembly` of `instructions` instructions, unless llvm-mca is not there or
    // did not finish on an earlier loop; the failure of a run that did not finish says that no
    // later loop is modelled.
    Result<LoopAnalysis> analyse(const std::string& assembly, std::size_t instructions);

private:
    std::string tool_;
    Status available_;
    McaProcessor processor_;
    std::string stopped_;  // why no more loops are run; empty while they are
};
