// What makes a comparison's figures less trustworthy, as sentences for its header.
#pragma once

#include <string>
#include <vector>

struct Comparison;

// Reads everything but the notes themselves.
std::vector<std::string> comparison_notes(const Comparison& comparison);

struct Executable;

// One note for each executable whose code could not be read.
std::vector<std::string> code_notes(const std::vector<Executable>& executables);
