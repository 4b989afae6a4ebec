// The pi digits kernel against reference digits made by another method (tests/fixtures).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "digit_groups.h"
#include "heap_log.h"
#include "kernels.h"

namespace {

// The first 54900 digits of pi, "3141...".
const std::string& reference_digits() {
    static const std::string digits = [] {
        std::ifstream file(PI_DIGITS_FILE);
        std::string line;
        std::getline(file, line);
        return line;
    }();
    return digits;
}

// The caller's text buffer of 4 x (count / 4) + 1 bytes, between guard bytes, all of it filled
// with a byte that the kernel never writes.
constexpr char guard = 'Z';
constexpr std::size_t guard_bytes = 64;

struct GuardedText {
    explicit GuardedText(std::size_t size) : storage(size + 2 * guard_bytes, guard), size(size) {}
    char* data() { return storage.data() + guard_bytes; }
    std::string text() const { return storage.substr(guard_bytes, size); }
    bool untouched_outside() const {
        return storage.find_first_not_of(guard, 0) >= guard_bytes &&
               storage.find_first_not_of(guard, guard_bytes + size) == std::string::npos;
    }
    bool untouched() const { return storage.find_first_not_of(guard) == std::string::npos; }
    std::string storage;
    std::size_t size;
};

std::size_t text_bytes(std::uint32_t count) { return 4 * (count / 4) + 1; }

struct Call {
    bool result = false;
    std::vector<HeapEvent> heap;
};

Call call_pi_digits(GuardedText& buffer, std::uint32_t count) {
    start_heap_log();
    const bool result = pi_digits(buffer.data(), count);
    return {result, stop_heap_log()};
}

// One allocation of `bytes`, then the release of that block: an accepted call's whole heap use.
::testing::AssertionResult one_block_of(const std::vector<HeapEvent>& heap, std::size_t bytes) {
    const HeapTrace trace = trace_heap(heap);
    if (trace.allocation_sizes != std::vector<std::size_t>{bytes} ||
        trace.releases != std::vector<std::size_t>{0}) {
        return ::testing::AssertionFailure()
               << trace.allocation_sizes.size() << " allocations and " << trace.releases.size()
               << " releases, expected one block of " << bytes << " bytes, released";
    }
    return ::testing::AssertionSuccess();
}

// The first digits asked for, then the zero byte.
std::string expected_text(std::uint32_t count) {
    return reference_digits().substr(0, 4 * (count / 4)) + '\0';
}

// Equal texts, or where they first differ: a wrong digit deep in 54900 is shown with its place.
::testing::AssertionResult same_text(const std::string& got, const std::string& expected) {
    if (got == expected) {
        return ::testing::AssertionSuccess();
    }
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 8 ? 0 : at - 8;
    return ::testing::AssertionFailure()
           << "the texts (" << got.size() << " and " << expected.size()
           << " bytes) first differ at byte " << at << ": \"" << got.substr(from, 24)
           << "\" against \"" << expected.substr(from, 24) << "\" from byte " << from;
}

TEST(PiDigitsReference, HoldsTheKnownDigits) {
    ASSERT_EQ(reference_digits().size(), 54900u) << "cannot read " << PI_DIGITS_FILE;
    EXPECT_EQ(reference_digits().substr(0, 50),
              "31415926535897932384626433832795028841971693993751");
    EXPECT_EQ(reference_digits().substr(240, 16), "5271201909145648");
}

struct DigitsCase {
    const char* name;
    std::uint32_t count;
    std::size_t work_bytes;  // the one allocation: (count / 4 + 1) x 14 elements
};

void PrintTo(const DigitsCase& digits_case, std::ostream* out) { *out << digits_case.count; }

class PiDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(PiDigits, WritesTheFirstDigitsOfPiAndNothingElse) {
    const std::uint32_t count = GetParam().count;
    GuardedText buffer(text_bytes(count));
    const Call call = call_pi_digits(buffer, count);
    EXPECT_TRUE(call.result);
    EXPECT_TRUE(same_text(buffer.text(), expected_text(count)));
    EXPECT_TRUE(buffer.untouched_outside());
    EXPECT_TRUE(one_block_of(call.heap, GetParam().work_bytes));
}

// 32-bit elements up to 15451 digits, where every running value fits 32 bits even with a pass
// more than the groups asked for; 64-bit elements above.
INSTANTIATE_TEST_SUITE_P(
    Counts, PiDigits,
    ::testing::Values(
        DigitsCase{"Measured256", 256, 65 * 14 * 4}, DigitsCase{"Count257", 257, 65 * 14 * 4},
        DigitsCase{"Count258", 258, 65 * 14 * 4}, DigitsCase{"Count259", 259, 65 * 14 * 4},
        DigitsCase{"OneGroup", 4, 2 * 14 * 4}, DigitsCase{"Count7", 7, 2 * 14 * 4},
        DigitsCase{"Empty0", 0, 14 * 4}, DigitsCase{"Empty1", 1, 14 * 4},
        DigitsCase{"Empty2", 2, 14 * 4}, DigitsCase{"Empty3", 3, 14 * 4},
        DigitsCase{"Count1000", 1000, 251 * 14 * 4},
        DigitsCase{"Largest32Bit15451", 15451, 3863 * 14 * 4},
        DigitsCase{"Count15452", 15452, 3864 * 14 * 8},
        DigitsCase{"Count15456", 15456, 3865 * 14 * 8}, DigitsCase{"Limit54900", 54900, 192164 * 8},
        // The digits after these begin 0016, 0021 and 0001: the last pass alone
        // would give the last digit one too low.
        DigitsCase{"LastDigitCarried1608", 1608, 403 * 14 * 4},
        DigitsCase{"LastDigitCarried13376", 13376, 3345 * 14 * 4},
        DigitsCase{"LastDigitCarried17536", 17536, 4385 * 14 * 8}),
    [](const ::testing::TestParamInfo<DigitsCase>& info) { return info.param.name; });

// Every count up to a few hundred groups: the digits, the zero byte, and not a byte past the
// 4 x (count / 4) + 1 that the caller provides.
TEST(PiDigitsSweep, EveryCountUpTo1200) {
    for (std::uint32_t count = 0; count <= 1200; ++count) {
        GuardedText buffer(text_bytes(count));
        const Call call = call_pi_digits(buffer, count);
        ASSERT_TRUE(call.result) << "count " << count;
        ASSERT_TRUE(same_text(buffer.text(), expected_text(count))) << "count " << count;
        ASSERT_TRUE(buffer.untouched_outside()) << "count " << count;
        ASSERT_TRUE(one_block_of(call.heap, 14 * (count / 4 + 1) * sizeof(std::int32_t)))
            << "count " << count;
    }
}

TEST(PiDigitsGroups, Measured256HasItsLeadingZeros) {
    GuardedText buffer(text_bytes(256));
    ASSERT_TRUE(call_pi_digits(buffer, 256).result);
    const std::string text = buffer.text();
    EXPECT_EQ(text.substr(0, 50), "31415926535897932384626433832795028841971693993751");
    EXPECT_EQ(text.substr(240), std::string("5271201909145648") + '\0');
    std::vector<std::string> zero_led;
    for (std::size_t group = 0; group < 64; ++group) {
        if (text[4 * group] == '0') {
            zero_led.push_back(text.substr(4 * group, 4));
        }
    }
    EXPECT_EQ(zero_led,
              (std::vector<std::string>{"0288", "0664", "0955", "0582", "0270", "0555", "0914"}));
    EXPECT_EQ(text.substr(32, 4), "0288");  // the ninth group
}

struct GroupCase {
    const char* name;
    std::string before;  // the groups already written
    int group;
    std::string after;  // the whole text then
};

void PrintTo(const GroupCase& group_case, std::ostream* out) { *out << group_case.group; }

class WriteGroup : public ::testing::TestWithParam<GroupCase> {};

// Four characters and a zero byte, never more: a group of base or more carries one into the
// digits before it.
TEST_P(WriteGroup, WritesFourDigitsAndAZeroByte) {
    const std::string& before = GetParam().before;
    GuardedText buffer(before.size() + 5);
    before.copy(buffer.data(), before.size());
    char* const end =
        digit_groups::write_group(buffer.data(), buffer.data() + before.size(), GetParam().group);
    EXPECT_EQ(end, buffer.data() + before.size() + 4);
    EXPECT_EQ(buffer.text(), GetParam().after + '\0');
    EXPECT_TRUE(buffer.untouched_outside());
}

INSTANTIATE_TEST_SUITE_P(
    Groups, WriteGroup,
    ::testing::Values(GroupCase{"Zero", "", 0, "0000"}, GroupCase{"Seven", "", 7, "0007"},
                      GroupCase{"FortyTwo", "", 42, "0042"},
                      GroupCase{"TwoEightyEight", "3141592653589793238462643383279502884197", 288,
                                "31415926535897932384626433832795028841970288"},
                      GroupCase{"Thousand", "", 1000, "1000"},
                      GroupCase{"Largest", "", 9999, "9999"},
                      GroupCase{"CarriesIntoThePreviousGroup", "3141", 10000, "31420000"},
                      GroupCase{"CarryPassesThroughNines", "31399999", 10001, "314000000001"}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

struct RefusedCase {
    const char* name;
    std::uint32_t count;
};

void PrintTo(const RefusedCase& refused_case, std::ostream* out) { *out << refused_case.count; }

class PiDigitsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PiDigitsRefused, ReturnsFalseWritingAndAllocatingNothing) {
    GuardedText buffer(256);
    const Call call = call_pi_digits(buffer, GetParam().count);
    EXPECT_FALSE(call.result);
    EXPECT_TRUE(buffer.untouched());
    EXPECT_TRUE(call.heap.empty());
}

INSTANTIATE_TEST_SUITE_P(AboveTheLimit, PiDigitsRefused,
                         ::testing::Values(RefusedCase{"JustAbove54901", 54901},
                                           RefusedCase{"NextGroup54904", 54904},
                                           RefusedCase{"SignBit", 0x80000000u},
                                           RefusedCase{"LargestUnsigned", UINT32_MAX}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

}  // namespace
