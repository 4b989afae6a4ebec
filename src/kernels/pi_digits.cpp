// The pi digits kernel (timed as "cpi"): a spigot in base 10000 over the mixed-radix series
// pi/2 = 1 + 1/3 (1 + 2/5 (1 + 3/7 (1 + ...))).
//
// Element i of the work array is a digit of weight (i - 1)/(2i - 1) relative to element i - 1.
// Every element starts as 2000 x 10000, so the array stands for 10^7 x pi and the first pass
// carries 31415926 out of index 1. Each later pass multiplies the remainders left in the array
// by 10000 and carries them down to index 1 again, giving four more digits, and works on 14
// elements fewer than the pass before.
//
// The last group has no later pass to correct it, and the series is cut short, so the last
// pass's carry runs a little below its exact value. Where the digits after the text begin with
// zeros (0016... after 1608 digits), the exact value would have carried one more into the last
// digit. A run whose last carry leaves that in doubt is worked out again with one pass more,
// over the 14 elements at the top of the array that the first run leaves alone: the extra pass
// writes no group, its carry only corrects the last one.
#include <algorithm>
#include <cstdint>

#include "digit_groups.h"
#include "kernels.h"

namespace {

using digit_groups::base;
using digit_groups::carry_into_text;
using digit_groups::write_group;

// Elements dropped from the top of the array per group. Each term of the series shrinks by a
// ratio of about 1/2, and 2^14 > 10000, so 14 terms more give the precision of one group more.
constexpr std::uint32_t terms_per_group = 14;
// 2000 x base: every element's start value; the whole array then stands for 10^7 x pi.
constexpr std::int32_t initial_element = 20000000;
// The largest count accepted.
constexpr std::uint32_t digit_limit = 54900;
// The most passes whose running values all fit in 32 signed bits, 3863 (counts up to 15455).
// How it was found: in the first pass carry x i + element stays below 4 x 10^7 (each step takes
// less than half the value before it, plus 2 x 10^7). In every later pass a carry is at most
// 2 x base: one of at most 2 x base entering index i, whose element is at most (2i - 2) x base,
// leaves one of at most 2 x base. So carry x i + element is at most (4i - 2) x base, which fits
// 32 bits while i <= 53687, that is for up to 3835 passes. The numbers of passes from there up
// were run one by one in 64 bits: the largest running value is 2,147,422,296 in 3863 passes and
// 2,147,746,632 in 3864, past the 32-bit maximum 2,147,483,647. The elements themselves fit 32
// bits up to 7669 passes (30679 digits).
constexpr std::uint32_t narrow_passes = 3863;
// How far the last pass's carry may lie from its exact value: running every count up to 15455
// and every 37th count above showed it short by at most 1131 (at 4 digits; by a few tens from 28
// digits on) and over by less than 8. A carry whose low four digits lie within this margin of a
// multiple of base may have lost, or gained, one in the last digit written; any other is sure.
// The run with one pass more is then exact for every count accepted: read as a number, the eight
// digits of pi after any group of the first 54900 digits lie at least 1628 away from 0 and 10^8.
constexpr std::int32_t doubt_margin = 2000;

// One run of the spigot: `passes` passes from a fresh fill over elements 1 to 14 x passes - 1,
// the groups of the first `groups` passes written at text, then a zero byte. A pass beyond
// those writes nothing; it only carries into the groups written. Returns the last pass's carry.
template <typename Integer>
Integer run_passes(Integer* elements, std::uint32_t passes, std::uint32_t groups, char* text) {
    Integer n = static_cast<Integer>(terms_per_group * passes);
    Integer carry = 0;
    char* position = text;
    std::uint32_t written = 0;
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
        const Integer group = remainder + carry / base;
        if (written < groups) {
            position = write_group(text, position, group);
            ++written;
        } else if (group >= base) {
            carry_into_text(text, position);
        }
        n -= static_cast<Integer>(terms_per_group);
    }
    *position = '\0';
    return carry;
}

template <typename Integer>
bool doubtful(Integer last_carry) {
    const Integer low = last_carry % base;
    return low < doubt_margin || low >= base - doubt_margin;
}

// The text of `groups` groups, in a work array of (groups + 1) x 14 elements: the call's only
// allocation, released before it returns.
template <typename Integer>
void write_digits(char* text, std::uint32_t groups) {
    const std::size_t size = terms_per_group * (groups + 1);
    Integer* const elements = new Integer[size];
    std::fill_n(elements, size, initial_element);
    const Integer last_carry = run_passes(elements, groups, groups, text);
    if (groups > 0 && doubtful(last_carry)) {
        std::fill_n(elements, size, initial_element);
        run_passes(elements, groups + 1, groups, text);
    }
    delete[] elements;
}

}  // namespace

bool pi_digits(char* text, std::uint32_t count) {
    if (count > digit_limit) {
        return false;
    }
    const std::uint32_t groups = count / 4;
    // 32 bits where both runs fit, the one with a pass more included: up to 15451 digits, the
    // measured 256 among them.
    if (groups + 1 <= narrow_passes) {
        write_digits<std::int32_t>(text, groups);
    } else {
        // Above that the running values, and from 30680 digits on the elements too, need more
        // bits; the same steps in 64 bits stay exact up to the limit.
        write_digits<std::int64_t>(text, groups);
    }
    return true;
}
