// What makes a comparison's figures less trustworthy, as sentences: the header of every rendering
// shows them, and the JSON keeps them.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"

// The machine, the reading cost, too few runs, saved baselines, then each executable whose code
// could not be read.
std::vector<std::string> comparison_notes(const Comparison& comparison);
