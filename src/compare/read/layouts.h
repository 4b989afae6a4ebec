// The layout variants of a build: the same objects linked again with the code moved by a padding,
// in <the executable's folder>/layouts/<offset in bytes>/<the executable's name>, and the order in
// which a comparison runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "executable_file.h"

// One placement of a build's code: the build itself (offset 0) or one of its variants.
struct CodeLayout {
    std::string path;
    std::uint64_t offset = 0;  // bytes its code lies further on than in the build itself
    FileIdentity identity;     // the file it was when found, which each run of it must still be
};

// A variant the comparison did not run, and why: its code is not the build's (a variant of an
// older build), or could not be read; `path` is the build's own when none of its variants could be
// checked.
struct LeftOutLayout {
    std::string path;
    std::string reason;
    bool all = false;  // every variant of the build at `path` is left out
};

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

// The first `rounds` layouts of a LayoutDraw.
std::vector<std::size_t> layout_order(std::uint64_t seed, std::size_t program, std::size_t layouts,
                                      std::size_t rounds);
