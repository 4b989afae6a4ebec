// The layout variants of this build: the same objects linked again behind a padding of known size,
// so every function the kernels' library brings in must lie exactly that many bytes further on.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace {

struct Variant {
    std::uint64_t offset = 0;
    std::string path;
};

// LAYOUT_VARIANTS: "offset=path" entries separated by '|'.
std::vector<Variant> variants() {
    std::vector<Variant> list;
    std::istringstream entries(LAYOUT_VARIANTS);
    std::string entry;
    while (std::getline(entries, entry, '|')) {
        const std::size_t equals = entry.find('=');
        list.push_back({std::stoull(entry.substr(0, equals)), entry.substr(equals + 1)});
    }
    return list;
}

// The global code symbols nm lists for a file (an archive's members together), with addresses.
std::map<std::string, std::uint64_t> code_symbols(const std::string& path) {
    const ProcessResult result = run_process({NM, "--defined-only", path});
    EXPECT_EQ(result.exit_status, 0) << describe(result);
    std::map<std::string, std::uint64_t> symbols;
    std::istringstream lines(result.out);
    std::string address;
    std::string type;
    std::string name;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (fields >> address >> type >> name && (type == "T" || type == "W")) {
            symbols[name] = std::stoull(address, nullptr, 16);
        }
    }
    return symbols;
}

TEST(Layouts, EveryVariantIsBuilt) {
    EXPECT_EQ(variants().size(), static_cast<std::size_t>(LAYOUT_COUNT));
}

TEST(Layouts, KernelFunctionsMoveByTheVariantsOffset) {
    const auto kernels = code_symbols(KERNELS_LIBRARY);
    ASSERT_GE(kernels.size(), 20U);
    const auto build = code_symbols(CCBENCH_PROGRAM);
    for (const Variant& variant : variants()) {
        const auto moved = code_symbols(variant.path);
        for (const auto& [name, unused] : kernels) {
            ASSERT_EQ(build.count(name), 1U) << name << " is not in " << CCBENCH_PROGRAM;
            ASSERT_EQ(moved.count(name), 1U) << name << " is not in " << variant.path;
            EXPECT_EQ(moved.at(name) - build.at(name), variant.offset)
                << name << " in " << variant.path;
        }
    }
}

}  // namespace
