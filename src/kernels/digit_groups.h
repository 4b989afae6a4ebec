// The text of the pi digits kernel: groups of four decimal digits, written one after another.
#pragma once

#include <charconv>
#include <cstdint>

namespace digit_groups {

// Four decimal digits per group: the pi digits kernel scales its remainders by this every pass.
constexpr std::int32_t base = 10000;

// A group of base or more: the pass's carry overflowed the previous pass's low four digits, so
// one unit belongs to the groups already written. Adds one to the digits before `end`, read as
// one decimal number (a 9 becomes 0 and passes the one on).
inline void carry_into_text(char* text, char* end) {
    while (end != text) {
        --end;
        if (*end != '9') {
            ++*end;
            return;
        }
        *end = '0';
    }
}

// Writes `group` (0 to 2 x base - 1) at `position` as exactly four digits with leading zeros and
// a zero byte after them; returns the position of that zero byte, where the next group goes.
template <typename Integer>
char* write_group(char* text, char* position, Integer group) {
    if (group >= base) {
        // Below 2 x base (the kernel's carries after its first pass are at most 2 x base, so a
        // group is at most 9999 + 2): one subtraction leaves 0 to 9999.
        carry_into_text(text, position);
        group -= base;
    }
    char* const group_end = position + 4;
    if (group < 1000) {
        *position++ = '0';
        if (group < 100) {
            *position++ = '0';
            if (group < 10) {
                *position++ = '0';
            }
        }
    }
    // Never past the group's four characters, whatever the value.
    const std::to_chars_result converted = std::to_chars(position, group_end, group, 10);
    *converted.ptr = '\0';
    return converted.ptr;
}

}  // namespace digit_groups
