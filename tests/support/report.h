// What a report of the benchmark program looks like.
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "report_labels.h"

// The labels of the report lines, in the driver's order.
inline const std::vector<std::string> report_labels(std::begin(eleven_labels),
                                                    std::end(eleven_labels));

// The first `count` labels.
std::vector<std::string> first_labels(std::size_t count);

// The labels printed before `label`: what a run that fails in that measurement leaves behind.
std::vector<std::string> labels_before(const std::string& label);

// Success when `text` is exactly one line per label, in order, each the label, a tab, "= ", an
// unsigned 32-bit decimal without sign, leading zeros or spaces, and a line feed.
::testing::AssertionResult is_report(const std::string& text,
                                     const std::vector<std::string>& labels);
