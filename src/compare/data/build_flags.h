// The flags a build compiled its code with, from the command lines of its build record.
#pragma once

#include <string>
#include <vector>

// The options common to every recorded command line, with what differs from one file to the next
// left out (sources, outputs, dependency files, include folders) and what does not change the
// generated code (warnings, the recording itself): the flags the build compiled its code with.
// Empty when nothing was recorded.
std::string common_flags(const std::vector<std::string>& command_lines);
