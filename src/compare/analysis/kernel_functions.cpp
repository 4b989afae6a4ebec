#include "kernel_functions.h"

#include <algorithm>

const std::vector<std::string> kernel_functions = {
    // "inc", "vinc": call_kernels.cpp and increment.cpp. Counter::step is inline, meant to be
    // expanded in call_direct.
    "call_direct",
    "call_virtual",
    "Counter::step",
    "Counter::step_virtual",
    "DerivedCounter::step_virtual",
    "increment",
    // "copy", "cmin": array_kernels.cpp, with the fills the driver does between measurements.
    "copy_elements",
    "find_min",
    "fill_descending",
    "fill_zero",
    // "cisort", "cqsort", "qsort": array_sorts.cpp.
    "insertion_sort",
    "quick_sort",
    "quick_sort_range",
    "insertion_sort_range",
    "library_sort",
    "compare_elements",
    // "ctsort": tree_sort.cpp, and the inline constructors of tree_node.h.
    "tree_sort",
    "tree_insert",
    "TreeNode::~TreeNode",
    "(anonymous namespace)::release_node",
    "TreeNode::TreeNode",
    "SmallNode::SmallNode",
    "MediumNode::MediumNode",
    "LargeNode::LargeNode",
    // "cpi": pi_digits.cpp, in 32 bits (int) and 64 bits (long), and digit_groups.h.
    "pi_digits",
    "(anonymous namespace)::write_digits<int>",
    "(anonymous namespace)::write_digits<long>",
    "(anonymous namespace)::run_passes<int>",
    "(anonymous namespace)::run_passes<long>",
    "(anonymous namespace)::doubtful<int>",
    "(anonymous namespace)::doubtful<long>",
    "digit_groups::carry_into_text",
    "digit_groups::write_group<int>",
    "digit_groups::write_group<long>",
    // "flops": root_search.cpp.
    "root_search",
    "quartic_sum",
    "quartic",
};

std::string display_name(const std::string& function) {
    std::string name = function;
    const std::string unnamed = "(anonymous namespace)::";
    for (std::size_t at = name.find(unnamed); at != std::string::npos;
         at = name.find(unnamed, at)) {
        name.erase(at, unnamed.size());
    }
    return name;
}

bool is_kernel_function(const std::string& name) {
    return std::any_of(kernel_functions.begin(), kernel_functions.end(),
                       [&](const std::string& each) {
                           return each == name || display_name(each) == name;
                       });
}

const std::array<LabelKernel, label_count> label_kernels = {{
    {"call_direct", "", "measure_inc"},
    // measure_vinc steps a DerivedCounter through its virtual table.
    {"call_virtual", "DerivedCounter::step_virtual", "measure_vinc"},
    {"copy_elements", "", "measure_copy"},
    {"find_min", "", "measure_cmin"},
    {"find_min", "", "measure_cmin"},
    {"insertion_sort", "", "measure_cisort"},
    {"quick_sort", "", "measure_cqsort"},
    // The library's qsort calls back the comparison.
    {"library_sort", "compare_elements", "measure_qsort"},
    {"tree_sort", "", "measure_ctsort"},
    {"pi_digits", "", "measure_cpi"},
    {"root_search", "", "measure_flops"},
}};

const std::array<const char*, label_count> label_measurements = {{
    "measure_inc",
    "measure_vinc",
    "measure_copy",
    "measure_cmin",
    "measure_cmin",
    "measure_cisort",
    "measure_cqsort",
    "measure_qsort",
    "measure_ctsort",
    "measure_cpi",
    "measure_flops",
}};

const std::array<std::uint64_t, label_count> label_samples = {
    10000, 10000, 100000, 100000, 100000, 1000, 1000, 1000, 1000, 1000, 10000,
};
