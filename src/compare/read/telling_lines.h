// What a program wrote on its standard error, for a message saying why it failed: the lines that
// tell something, each trimmed and quoted (report_format.h: control bytes escaped, long lines
// shortened), so that text from outside reaches a message whole-line, escaped and bounded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Lines a program writes of itself, which say nothing of the failure.
enum class Chatter {
    none,
    valgrind,  // valgrind's own "==1234== ..." lines: its banner and summary
    perf,      // perf's "Error:" alone on the line above its message
};

// The first line of `err` that tells something: not blank and not `chatter`, without the name
// `program` gives itself before it ("/usr/bin/objdump: ") where `program` is the path it was run
// by. Quoted; empty where no line tells anything.
std::string telling_line(std::string_view err, std::string_view program = "",
                         Chatter chatter = Chatter::none);

// The first `most` such lines of `err`, in order, each quoted.
std::vector<std::string> telling_lines(std::string_view err, std::size_t most,
                                       Chatter chatter = Chatter::none);
