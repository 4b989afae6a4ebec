// A whole file of text read into memory, bounded: a file given by a user may be a directory, a
// device that never ends (/dev/zero) or far larger than what it claims to be.
#pragma once

#include <cstddef>
#include <string>

#include "result.h"

// The text of the file at `path` (a regular file, or a pipe such as a shell's <(...)); otherwise
// what follows the path in a message: "cannot be read: ..." with the system's reason, "it is a
// directory", or larger than `limit` bytes.
Result<std::string> read_text_file(const std::string& path, std::size_t limit);

// The same for a file that only a regular file can be, such as one the tool keeps: anything else
// (a FIFO, a device, a socket) is refused, "cannot be read: it is not a regular file", without
// waiting for a FIFO's writer.
Result<std::string> read_regular_file(const std::string& path, std::size_t limit);
