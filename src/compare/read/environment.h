// The machine a comparison runs on, as far as it bears on the figures.
#pragma once

#include <string>

#include "comparison_input.h"

Environment read_environment();

// The current time in UTC as "YYYY-MM-DDThh:mm:ssZ".
std::string utc_now();
