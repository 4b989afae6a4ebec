/*
 * Words the line crossings of short loops for a reader. line_hint decides which of two executables
 * has the crossing, and crossing_description then describes that executable's loops, as
 * crossing_loops selects them. The same instruction counts go into both steps, so the choice and
 * the printed shares rest on the same figures.
 */
#include "line_hints.h"

#include "kernel_functions.h"
#include "line_crossing.h"
#include "text.h"

namespace {

// An address as the hint shows it: "0x1bc0".
std::string address_text(std::uint64_t address) { return "0x" + hex(address); }

}  // namespace

std::string crossing_description(const std::vector<LoopSpan>& loops,
                                 std::uint64_t row_instructions) {
    std::string text;
    for (const LoopSpan& loop : crossing_loops(loops, row_instructions)) {
        std::string share;
        // A share needs a count for the loop and a row total above zero, which also keeps the
        // division valid: 970 of 1000 instructions reads as 97%.
        if (loop.executed && row_instructions > 0) {
            char percent[64];
            std::snprintf(percent, sizeof percent, ", %.0f%% of the row's instructions",
                          100.0 * static_cast<double>(*loop.executed) /
                              static_cast<double>(row_instructions));
            share = percent;
        }
        // The end is exclusive: a loop from 0x1bb8 with end 0x1bc7 is shown as 0x1bb8-0x1bc6 and
        // as 15 bytes.
        text += std::string(text.empty() ? "" : ", ") + display_name(loop.function) + " " +
                address_text(loop.start) + "-" + address_text(loop.end - 1) + " (" +
                std::to_string(loop.end - loop.start) + " bytes" + share + ") across " +
                address_text(line_cut(loop));
    }
    return text;
}

std::string line_hint_text(const std::vector<LoopSpan>& first_loops,
                           const std::vector<LoopSpan>& second_loops, const std::string& first,
                           const std::string& second, std::uint64_t first_instructions,
                           std::uint64_t second_instructions) {
    const LineHint hint =
        line_hint(first_loops, second_loops, first_instructions, second_instructions);
    if (hint != LineHint::first && hint != LineHint::second) {
        return "";
    }
    const bool in_first = hint == LineHint::first;
    // One counted side is not enough to call the loop hot.
    const bool counted = first_instructions > 0 && second_instructions > 0;
    return std::string(counted ? "a hot loop" : "a loop") + " of " +
           std::to_string(short_loop_bytes) + " bytes or less crosses a " +
           std::to_string(code_line_bytes) + "-byte line in " + (in_first ? first : second) +
           " and none in " + (in_first ? second : first) + ": " +
           crossing_description(in_first ? first_loops : second_loops,
                                in_first ? first_instructions : second_instructions);
}
