#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fenced_elements.h"
#include "kernels.h"

namespace {

std::vector<Element> ascending(std::uint32_t n) {
    std::vector<Element> result(n);
    std::iota(result.begin(), result.end(), 1);
    return result;
}

std::vector<Element> descending(std::uint32_t n) {
    std::vector<Element> result = ascending(n);
    std::reverse(result.begin(), result.end());
    return result;
}

// 200 down to 1 with the smallest value at index 99, the middle of [0, 199]: the quicksort's first
// pivot, which then ends at index 0 with an empty left part.
std::vector<Element> smallest_in_the_middle() {
    std::vector<Element> result = descending(200);
    result[99] = -5;
    return result;
}

// Fixed seeds: a failure is repeatable.
std::vector<Element> random_elements(std::uint32_t n, Element lowest, Element highest,
                                     std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<Element> distribution(lowest, highest);
    std::vector<Element> result(n);
    for (Element& value : result) {
        value = distribution(generator);
    }
    return result;
}

// One way of sorting `n` elements starting at index `low`; the whole-array sorts take low = 0.
struct Sort {
    const char* name;
    std::uint32_t low;
    void (*run)(Element* values, std::uint32_t low, std::uint32_t n);
};

// An empty range reaches the range forms as low > high (high = low - 1), never as a wrapped bound.
const Sort sorts[] = {
    {"InsertionSort", 0,
     [](Element* values, std::uint32_t, std::uint32_t n) { insertion_sort(values, n); }},
    {"QuickSort", 0,
     [](Element* values, std::uint32_t, std::uint32_t n) { quick_sort(values, n); }},
    {"LibrarySort", 0,
     [](Element* values, std::uint32_t, std::uint32_t n) { library_sort(values, n); }},
    {"InsertionSortRange", 37,
     [](Element* values, std::uint32_t low, std::uint32_t n) {
         insertion_sort_range(values, low, low + n - 1);
     }},
    {"QuickSortRange", 37,
     [](Element* values, std::uint32_t low, std::uint32_t n) {
         quick_sort_range(values, low, low + n - 1);
     }},
};

struct Input {
    const char* name;
    std::vector<Element> values;
};

const Input inputs[] = {
    {"Empty", {}},
    {"One", {-7}},
    {"Two", {2, 1}},
    {"Ascending", ascending(1024)},
    // The measured input.
    {"Descending", descending(1024)},
    {"AllEqual", std::vector<Element>(1024, 5)},
    {"SmallestInTheMiddle", smallest_in_the_middle()},
    {"DuplicatesAndNegatives", {3, -1, 0, 3, -7, -1, 12, 0, -7, 3, 2, -1}},
    // 129 and 130 elements: on either side of the size that the quicksort still partitions.
    {"Random129", random_elements(129, -50, 50, 1)},
    {"Random130", random_elements(130, -50, 50, 2)},
    {"Random1000FewValues", random_elements(1000, 0, 3, 3)},
    {"Random1024", random_elements(1024, INT_MIN, INT_MAX, 4)},
    {"Random5000", random_elements(5000, -1000000, 1000000, 5)},
    // Differences of these leave the 32-bit range.
    {"Extremes", {INT_MAX, INT_MIN, 0, -1, 1, INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 1, -1}},
    {"ExtremesMany", random_elements(300, INT_MIN, INT_MIN + 2, 6)},
};

// A failing case names itself instead of dumping its bytes.
void PrintTo(const Sort& sort, std::ostream* out) { *out << sort.name; }
void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }

using SortCase = std::tuple<Sort, Input>;

class Sorts : public ::testing::TestWithParam<SortCase> {};

// Against std::sort, once with the range against an inaccessible page on its left and once on its
// right: a read or write outside the range would fault, and a write to the guards would show.
TEST_P(Sorts, SortLikeStdSortAndTouchOnlyTheirRange) {
    const auto& [sort, input] = GetParam();
    std::vector<Element> expected = input.values;
    std::sort(expected.begin(), expected.end());
    for (const Fence fence : {Fence::left, Fence::right}) {
        SCOPED_TRACE(fence == Fence::left ? "fenced on the left" : "fenced on the right");
        FencedElements memory(input.values, sort.low, fence);
        sort.run(memory.values(), sort.low, static_cast<std::uint32_t>(input.values.size()));
        EXPECT_EQ(memory.range(), expected);
        EXPECT_TRUE(memory.guards_intact());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Sorts, ::testing::Combine(::testing::ValuesIn(sorts), ::testing::ValuesIn(inputs)),
    [](const ::testing::TestParamInfo<SortCase>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

struct Comparison {
    const char* name;
    Element first;
    Element second;
    int sign;  // -1, 0 or 1: the sign the result must have
};

void PrintTo(const Comparison& pair, std::ostream* out) {
    *out << pair.first << " against " << pair.second;
}

class CompareElements : public ::testing::TestWithParam<Comparison> {};

TEST_P(CompareElements, GivesTheSignOfTheOrder) {
    const Comparison& pair = GetParam();
    const int result = compare_elements(&pair.first, &pair.second);
    EXPECT_EQ((result > 0) - (result < 0), pair.sign) << "result " << result;
}

INSTANTIATE_TEST_SUITE_P(Pairs, CompareElements,
                         ::testing::Values(Comparison{"Smaller", -3, 4, -1},
                                           Comparison{"Larger", 4, -3, 1},
                                           Comparison{"Equal", 9, 9, 0},
                                           // first - second overflows for each of these.
                                           Comparison{"MinAgainstOne", INT_MIN, 1, -1},
                                           Comparison{"OneAgainstMin", 1, INT_MIN, 1},
                                           Comparison{"MaxAgainstMinusOne", INT_MAX, -1, 1},
                                           Comparison{"MinusOneAgainstMax", -1, INT_MAX, -1},
                                           Comparison{"MinAgainstMax", INT_MIN, INT_MAX, -1},
                                           Comparison{"MaxAgainstMin", INT_MAX, INT_MIN, 1},
                                           Comparison{"MinAgainstMin", INT_MIN, INT_MIN, 0}),
                         [](const ::testing::TestParamInfo<Comparison>& info) {
                             return info.param.name;
                         });

// Where the quicksort stops partitioning. The range's first element is the smallest and already in
// place, and it lies alone on a read-only page. An insertion sort never stores into that slot:
// nothing is smaller than its element, so nothing moves past it. A partition always does: it puts
// the element that meets the pivot back into the range's first slot. So a store there, caught as a
// write fault, shows that the range was partitioned; its absence, that the insertion sort alone
// sorted it. The array ends sorted either way.
namespace boundary {

std::atomic<void*> protected_page{nullptr};
std::atomic<void*> stored_address{nullptr};
std::size_t page_bytes = 0;

// Records the first store into the protected page and lets it through; any other fault is a real
// crash and is left to the default action.
void on_fault(int, siginfo_t* info, void*) {
    char* const page = static_cast<char*>(protected_page.load());
    char* const address = static_cast<char*>(info->si_addr);
    if (page != nullptr && address >= page && address < page + page_bytes) {
        stored_address.store(info->si_addr);
        mprotect(page, page_bytes, PROT_READ | PROT_WRITE);
        return;
    }
    signal(SIGSEGV, SIG_DFL);
}

struct Case {
    const char* name;
    std::uint32_t low;   // index of the range's first element
    std::uint32_t size;  // elements in the range
    bool whole_array;    // through quick_sort (low must be 0) rather than quick_sort_range
    bool partitioned;
};

void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

class QuickSortCutoff : public ::testing::TestWithParam<Case> {};

TEST_P(QuickSortCutoff, PartitionsOnlyRangesOfAtLeast130) {
    const Case& test = GetParam();
    page_bytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* const mapping =
        mmap(nullptr, 2 * page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    // values[low] is the last element of the first page; the rest of the range is on the second.
    Element* const first_slot = static_cast<Element*>(mapping) + page_bytes / sizeof(Element) - 1;
    Element* const values = first_slot - test.low;
    // 0 first, then size - 1 down to 1: work for the insertion sort, nothing for it to put first.
    first_slot[0] = 0;
    for (std::uint32_t i = 1; i < test.size; ++i) {
        first_slot[i] = static_cast<Element>(test.size - i);
    }
    ASSERT_EQ(mprotect(mapping, page_bytes, PROT_READ), 0);

    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    stored_address = nullptr;
    protected_page = mapping;
    ASSERT_EQ(sigaction(SIGSEGV, &action, &previous), 0);
    if (test.whole_array) {
        quick_sort(values, test.size);
    } else {
        quick_sort_range(values, test.low, test.low + test.size - 1);
    }
    sigaction(SIGSEGV, &previous, nullptr);
    protected_page = nullptr;

    EXPECT_EQ(stored_address.load() != nullptr, test.partitioned);
    if (test.partitioned) {
        EXPECT_EQ(stored_address.load(), static_cast<void*>(first_slot));
    }
    for (std::uint32_t i = 0; i < test.size; ++i) {
        ASSERT_EQ(first_slot[i], static_cast<Element>(i)) << "at offset " << i;
    }
    munmap(mapping, 2 * page_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, QuickSortCutoff,
    ::testing::Values(Case{"Whole128", 0, 128, true, false}, Case{"Whole129", 0, 129, true, false},
                      Case{"Whole130", 0, 130, true, true},
                      // A range not at the start of the array, where only low + 128 < high counts.
                      Case{"Range129", 1000, 129, false, false},
                      Case{"Range130", 1000, 130, false, true},
                      Case{"Range131", 1000, 131, false, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace boundary

}  // namespace
