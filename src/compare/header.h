// The text header of a comparison: when, on what, which executables built how, and the notes on
// what makes the figures less trustworthy.
#pragma once

#include <string>

#include "comparison.h"

std::string render_header(const Comparison& comparison);
