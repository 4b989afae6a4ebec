// What an executable says about its own build: the compilers named in its .comment section and
// the command lines in its .GCC.command.line section (which -frecord-gcc-switches and
// -frecord-command-line write). Read from the ELF file directly (elf_file.h): the section headers
// are all it takes, and no tool (readelf, objdump) has to be found and run for it.
#pragma once

#include <string>

#include "comparison_input.h"

BuildRecord read_build_record(const std::string& path);
