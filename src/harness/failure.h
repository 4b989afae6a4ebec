// The program's single failure convention.
#pragma once

// Writes `message` to standard error and ends the process at once with this build's failure
// status. Nothing is retried or cleaned up; what was already written stays written.
[[noreturn]] void fail(const char* message);
