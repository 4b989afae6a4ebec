// Running ccbench-compare from a test: the tool built with the tests, with the hang guard as its
// only time limit.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

// ccbench-compare with `arguments`, its environment holding `environment` besides.
ProcessResult run_compare(std::vector<std::string> arguments,
                          const std::vector<std::string>& environment = {});
