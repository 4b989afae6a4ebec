// What one run of ccbench must print: the eleven report lines, in the driver's order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "result.h"

constexpr std::size_t label_count = 11;

// The report labels in the driver's order.
extern const std::array<const char*, label_count> report_labels;

// One run's figures, in label order.
using Figures = std::array<std::uint32_t, label_count>;

// The figures of `text` when it is exactly one line per label, in order, each the label, a tab,
// "= ", an unsigned 32-bit decimal without sign, leading zeros or spaces, and a line feed;
// otherwise what is wrong, naming the first line that does not fit.
Result<Figures> check_report(const std::string& text);

// `text` as a double-quoted line for a message: tabs and other control bytes escaped, long text
// shortened.
std::string quoted(const std::string& text);
