// The layouts a comparison draws a build's runs from: its variants found beside it, each checked
// to hold the build's own code for every kernel function (only the addresses differ), so that a
// variant left over from an older build is never measured as a placement of this one.
#pragma once

#include <string>
#include <vector>

#include "layouts.h"

// The build at `path` itself first, then at most `most` of its variants, by offset. A variant whose
// code cannot be read or is not the build's is left out, and said so in `left_out`; when the
// build's own code cannot be read, no variant is used.
std::vector<CodeLayout> checked_layouts(const std::string& path, unsigned most,
                                        std::vector<LeftOutLayout>& left_out);
