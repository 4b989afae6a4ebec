// A stand-in build written by a test: a shell script that prints the same valid report in every
// run, so that its figures, and the ratios between two of them, are known exactly.
#pragma once

#include <string>

// The script's text: label k's figure is (100000 + 1000 k) * scale_percent / 100.
std::string report_script(int scale_percent);
