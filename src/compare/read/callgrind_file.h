// The profile valgrind's callgrind writes of a program run, read from its text format (version 1):
// per function its own cost, per call site the calls made there and the cost they include, per
// instruction its own cost. Reads name compression ("fn=(12) name", then "fn=(12)"), subposition
// compression ("+3", "-30", "*"), several parts in one file (one per dump), and any events: "Ir"
// alone, or with the cache and branch simulation's "Dr D1mr ... Bcm".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "callgrind_profile.h"
#include "result.h"

// Bounds of what is read: a profile of a whole ccbench run with every event and instruction
// addresses is about a megabyte, in lines of at most a few hundred bytes (a C++ name). Anything
// far beyond that is not a profile of this project's programs.
constexpr std::size_t callgrind_file_limit = std::size_t{64} << 20;
constexpr std::size_t callgrind_line_limit = std::size_t{64} << 10;

// Whether a profile may lack the end callgrind always writes: a "totals:" line closing every part,
// a newline closing the file. The format makes "totals:" optional, but a profile of callgrind's
// own without it was cut short (a full disk, a run killed while writing), and may still parse:
// a cost line cut in the middle of its number reads as a smaller number.
enum class CutShort {
    allowed,  // text as the format allows it, such as a hand-written fixture
    refused,  // a profile callgrind wrote, used only whole
};

// Reads a profile from its text; fails, naming the line, when the text is not a well-formed
// profile: an unknown line, a number that does not fit, a cost line without a function, a name id
// never defined, totals that disagree with the costs, a line after a part's totals; or, where
// refused, when it is cut short.
Result<CallgrindProfile> parse_callgrind(std::string_view text, CutShort cut = CutShort::allowed);
