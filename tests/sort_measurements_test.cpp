// The real sort measurements around kernels of this test's own: linked ahead of the kernel
// library, the three sorts below take the place of the real ones. Each records what it was handed
// and leaves the array in a different disorder every time, so a sample that was not given a fresh
// copy of the master would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kernels.h"
#include "measurements.h"

namespace {

struct Call {
    std::string kernel;
    const Element* values;
    std::uint32_t n;
    std::vector<Element> input;  // the n elements as the kernel found them
};

std::vector<Call> calls;

void record_and_scramble(const char* kernel, Element* values, std::uint32_t n) {
    calls.push_back({kernel, values, n, {values, values + n}});
    // Ascending with the sample's number mixed in: never the descending input again.
    for (std::uint32_t i = 0; i < n; ++i) {
        values[i] = static_cast<Element>(i * 7 + calls.size());
    }
}

}  // namespace

void insertion_sort(Element* values, std::uint32_t n) {
    record_and_scramble("insertion_sort", values, n);
}

void quick_sort(Element* values, std::uint32_t n) { record_and_scramble("quick_sort", values, n); }

void library_sort(Element* values, std::uint32_t n) {
    record_and_scramble("library_sort", values, n);
}

namespace {

constexpr std::uint32_t block = 1024;
// Elements past the block in both arrays, which no sort measurement may touch.
constexpr std::uint32_t beyond = 64;
constexpr Element untouched = -123456;

struct Measurement {
    const char* name;
    std::uint32_t (*measure)(Element* master, Element* work);
    const char* kernel;
};

void PrintTo(const Measurement& measurement, std::ostream* out) { *out << measurement.name; }

class SortMeasurement : public ::testing::TestWithParam<Measurement> {};

TEST_P(SortMeasurement, HandsEverySampleTheSameDescendingInput) {
    // Whatever the arrays held before: the measurement writes the master itself.
    std::vector<Element> master(block + beyond, untouched);
    std::vector<Element> work(block + beyond, untouched);
    std::vector<Element> descending(block);
    for (std::uint32_t i = 0; i < block; ++i) {
        descending[i] = static_cast<Element>(block - i);
    }
    calls.clear();

    GetParam().measure(master.data(), work.data());

    ASSERT_EQ(calls.size(), 1000u);
    for (std::size_t sample = 0; sample < calls.size(); ++sample) {
        const Call& call = calls[sample];
        ASSERT_EQ(call.kernel, GetParam().kernel) << "sample " << sample;
        ASSERT_EQ(call.values, work.data()) << "sample " << sample;
        ASSERT_EQ(call.n, block) << "sample " << sample;
        ASSERT_EQ(call.input, descending) << "sample " << sample;
    }
    EXPECT_TRUE(std::equal(descending.begin(), descending.end(), master.begin()));
    EXPECT_TRUE(std::all_of(master.begin() + block, master.end(),
                            [](Element value) { return value == untouched; }));
    EXPECT_TRUE(std::all_of(work.begin() + block, work.end(),
                            [](Element value) { return value == untouched; }));
}

INSTANTIATE_TEST_SUITE_P(Sorts, SortMeasurement,
                         ::testing::Values(Measurement{"cisort", measure_cisort, "insertion_sort"},
                                           Measurement{"cqsort", measure_cqsort, "quick_sort"},
                                           Measurement{"qsort", measure_qsort, "library_sort"}),
                         [](const ::testing::TestParamInfo<Measurement>& info) {
                             return info.param.name;
                         });

}  // namespace
