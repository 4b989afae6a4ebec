// The eleven labels of a report, in the driver's order: written out once for the tests and the
// stand-ins of the builds, apart from the program's and the tool's own lists, so that a change
// to those shows in the tests.
#pragma once

#include <cstddef>

constexpr const char* eleven_labels[] = {"inc",     "vinc",   "copy",   "cmin(0)",
                                         "cmin(R)", "cisort", "cqsort", "qsort",
                                         "ctsort",  "cpi",    "flops"};
constexpr std::size_t eleven_label_count = sizeof eleven_labels / sizeof eleven_labels[0];
