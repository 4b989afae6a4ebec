// The pi digits kernel (timed as "cpi"): a spigot in base 10000 over the mixed-radix series
// pi/2 = 1 + 1/3 (1 + 2/5 (1 + 3/7 (1 + ...))).
//
// Element i of the work array is a digit of weight (i - 1)/(2i - 1) relative to element i - 1.
// Every element starts as 2000 x 10000, so the array stands for 10^7 x pi and the first pass
// carries 31415926 out of index 1. Each later pass multiplies the remainders left in the array
// by 10000 and carries them down to index 1 again, giving four more digits, and works on 14
// elements fewer than the pass before.
#include <algorithm>
#include <charconv>
#include <cstdint>

#include "kernels.h"

namespace {

// Four decimal digits per group: every pass scales the remainders by this.
constexpr std::int32_t base = 10000;
// Elements dropped from the top of the array per group. Each term of the series shrinks by a
// ratio of about 1/2, and 2^14 > 10000, so 14 terms more give the precision of one group more.
constexpr std::uint32_t terms_per_group = 14;
// 2000 x base: every element's start value; the whole array then stands for 10^7 x pi.
constexpr std::int32_t initial_element = 20000000;
// The largest count accepted.
constexpr std::uint32_t digit_limit = 54900;
// The largest count whose running values all fit in 32 signed bits: the counts up to it (the
// measured 256 among them) run in 32-bit arithmetic, the larger ones in 64-bit. How it was found:
// in the first pass carry x i + element stays below 4 x 10^7 (each step takes less than half the
// value before it, plus 2 x 10^7). In every later pass a carry is at most 2 x base: one of at
// most 2 x base entering index i, whose element is at most (2i - 2) x base, leaves one of at most
// 2 x base. So carry x i + element is at most (4i - 2) x base, which fits 32 bits while
// i <= 53687, that is for every count up to 15343. The counts from there up were run one by one
// in 64 bits: the largest running value is 2,147,422,296 at 15452 to 15455 digits and
// 2,147,746,632 at 15456, past the 32-bit maximum 2,147,483,647.
constexpr std::uint32_t narrow_limit = 15455;

// A group of base or more: the pass's carry overflowed the previous pass's low four digits, so
// one unit belongs to the groups already written. Adds one to the digits before `end`, read as
// one decimal number (a 9 becomes 0 and passes the one on).
void carry_into_text(char* text, char* end) {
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
        // At most 9999 + 2 (a carry is at most 2 x base), so one subtraction leaves 0 to 9999.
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

// The spigot for count / 4 groups, every running value, element and division in `Integer`.
template <typename Integer>
void spigot(char* text, std::uint32_t count) {
    Integer n = static_cast<Integer>(terms_per_group * (count / 4));
    // Over the call only elements 1 to n - 1 of the first pass are used; element 0 and the top
    // 14 keep their start value.
    Integer* const elements = new Integer[static_cast<std::size_t>(n) + terms_per_group];
    std::fill_n(elements, static_cast<std::size_t>(n) + terms_per_group, initial_element);

    Integer carry = 0;
    char* position = text;
    while (n > 0) {
        // The pass starts from the previous pass's low four digits, not from 0.
        const Integer remainder = carry % base;
        carry = remainder;
        Integer divisor = 2 * n - 3;
        for (Integer i = n - 1; i > 0; --i) {
            const Integer running = carry * i + elements[i];
            carry = running / divisor;
            elements[i] = (running - carry * divisor) * base;
            divisor -= 2;
        }
        // The part of the carry above four digits corrects the previous pass's low four digits.
        position = write_group(text, position, remainder + carry / base);
        n -= static_cast<Integer>(terms_per_group);
    }
    *position = '\0';
    delete[] elements;
}

}  // namespace

bool pi_digits(char* text, std::uint32_t count) {
    if (count > digit_limit) {
        return false;
    }
    if (count <= narrow_limit) {
        spigot<std::int32_t>(text, count);
    } else {
        // Above the 32-bit band the running values, and from 30680 digits on the elements too,
        // need more bits; the same steps in 64 bits stay exact up to the limit.
        spigot<std::int64_t>(text, count);
    }
    return true;
}
