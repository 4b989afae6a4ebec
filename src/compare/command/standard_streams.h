// The tool's own standard streams. Output that does not reach standard output (a full disk,
// /dev/full, a closed stream) is a failure, never reported as success.
#pragma once

#include <string>

#include "result.h"

// Gives each of the three standard descriptors that is closed at start a placeholder that cannot
// be written (/dev/null opened for reading): a file or pipe opened later then cannot take its
// number and receive what was meant for the stream, and a write to it fails as it would have.
void hold_closed_standard_descriptors();

// Writes `text` to standard output and flushes it; a message when it did not get there.
Status write_standard_output(const std::string& text);

// Closes standard output at the end; a message when anything written to it before was lost (an
// error of an earlier write, or of the last flush and close) and no message said so yet.
Status close_standard_output();
