// Where the path of an output leads. A path that reaches one of this process's open descriptors
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, a link to one of them, or any name of the
// very file standard output or standard error is) is written through that descriptor, in order
// with what else goes there: reopening it would start again at its beginning, and replacing the
// file behind it would lose what the stream already holds.
#pragma once

#include <string>

struct OutputTarget {
    int descriptor = -1;  // the descriptor to write to, or -1: a file named by `path`
    std::string path;     // the file, a symbolic link followed (empty with a descriptor)
};

OutputTarget output_target(const std::string& path);

// The descriptor a name of the /dev/fd kind stands for (/dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /proc/<this process>/fd/N), or -1.
int descriptor_named(const std::string& path);
