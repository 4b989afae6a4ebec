// A test's own files: a fresh folder for them, and a file read back whole.
#pragma once

#include <string>

// A new empty folder for one test's files, under TMPDIR or /tmp; empty if none could be made.
std::string new_test_folder();

// The whole content of a file, byte for byte; empty if it cannot be read.
std::string file_text(const std::string& path);
