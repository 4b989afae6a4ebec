// What an executable says about its own build: the compilers named in its .comment section and
// the command lines in its .GCC.command.line section (which -frecord-gcc-switches and
// -frecord-command-line write). Read from the ELF file directly (elf_file.h): the section headers
// are all it takes, and no tool (readelf, objdump) has to be found and run for it.
#pragma once

#include <string>
#include <vector>

struct BuildRecord {
    std::vector<std::string> compiler;       // the distinct strings of .comment, in file order
    std::vector<std::string> command_lines;  // the distinct strings of .GCC.command.line
    std::string problem;  // why the file could not be read as an ELF file, or empty
};

BuildRecord read_build_record(const std::string& path);

// The options common to every recorded command line, with what differs from one file to the next
// left out (sources, outputs, dependency files, include folders) and what does not change the
// generated code (warnings, the recording itself): the flags the build compiled its code with.
// Empty when nothing was recorded.
std::string common_flags(const std::vector<std::string>& command_lines);
