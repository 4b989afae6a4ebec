// The functions the kernels define (src/kernels), the rows of `ccbench-compare --code`, and what
// each report label's timed span runs. ccbench-compare is this project's own tool, so it keeps
// the list here, in one place: a kernel function added to src/kernels belongs here too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "report_format.h"

// By the name the disassembly's base_name gives them (no parameter list, no return type), in the
// order of the report's labels: the call kernels, the array kernels with the driver's fills, the
// array sorts, the tree sort with the node classes, the pi digits and the root search. Functions
// declared inline or in an unnamed namespace are listed too: a compiler may keep them out of line
// or not, and the table says which it did.
extern const std::vector<std::string> kernel_functions;

// The name a table shows: without "(anonymous namespace)::".
std::string display_name(const std::string& function);

// Whether `name` is one of kernel_functions, with or without "(anonymous namespace)::".
bool is_kernel_function(const std::string& name);

// What a label's timed span calls, apart from what that function calls directly: the timed kernel,
// and the function it reaches only at run time (through a virtual table or a library's callback),
// or empty; and the harness's measurement that times it, called once per label in report order
// (both "cmin" labels call measure_cmin, one after the other).
struct LabelKernel {
    const char* kernel;
    const char* reached_at_run_time;
    const char* measurement;
};

// In label order.
extern const std::array<LabelKernel, label_count> label_kernels;

// The harness's function that measures each label (src/harness): the loop of samples around the
// kernel, with its counter readings and the preparation of each sample. One function measures
// both "cmin" rows. In label order.
extern const std::array<const char*, label_count> label_measurements;

// The calls ccbench's measurement makes of each label's kernel, its samples (src/harness): what a
// count made of fewer calls in the kernel runner scales to. In label order.
extern const std::array<std::uint64_t, label_count> label_samples;
