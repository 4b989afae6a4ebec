// A build's placements as data (read/layouts.h finds them): the build itself and its layout
// variants, the same objects linked again with the code moved by a padding, and those left out.
#pragma once

#include <cstdint>
#include <string>

#include "file_identity.h"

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
