// One executable's machine code read back: GNU objdump's disassembly of every function (run as a
// child process, without a shell), each function cut at the end its symbol gives, with the
// file's loaded contents and its symbols from the ELF file itself (elf_file.h). objdump knows the
// instruction set; the symbol table knows where each function ends, which objdump does not say
// (its listing of a function runs on over the padding to the next one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "elf_file.h"
#include "machine_code.h"
#include "result.h"

// Longest an objdump run may take: a build of ccbench takes a fraction of a second, a program of
// a hundred megabytes under a minute.
constexpr double objdump_time_limit = 300;
// Most text kept of objdump's output: a build of ccbench prints some 200 KB.
constexpr std::size_t largest_disassembly = std::size_t{1} << 28;

// The directory entry of `name` on PATH that can be executed, or empty when there is none.
std::string find_on_path(const std::string& name);

// Reads the code of the executable at `path`, or says what is wrong, naming the file (not an ELF
// file, not an executable, stripped) or the tool (objdump missing or failing).
Result<ProgramCode> read_program_code(const std::string& path);
