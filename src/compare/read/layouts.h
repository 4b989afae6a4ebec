// The layout variants of a build: the same objects linked again with the code moved by a padding,
// in <the executable's folder>/layouts/<offset in bytes>/<the executable's name>, and the order in
// which a comparison runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "code_layout.h"

// The build at `path` first, then every variant found beside it that can be run, by offset, each
// with its identity as found.
std::vector<CodeLayout> find_layouts(const std::string& path);

// Round after round, the layout a build runs (an index into its layouts): in each cycle of
// `layouts` rounds every layout once, in an order drawn from `seed` and the build's index
// `program`, so that placement is sampled evenly and at random, the same for the same seed on every
// machine, however many rounds the comparison goes on for.
class LayoutDraw {
public:
    LayoutDraw(std::uint64_t seed, std::size_t program, std::size_t layouts);
    std::size_t next();

private:
    std::mt19937_64 generator_;
    std::vector<std::size_t> cycle_;
    std::size_t position_;
};
