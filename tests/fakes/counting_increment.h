// A test's own increment, linked in place of the kernel library's: it counts its calls.
#pragma once

extern long increment_calls;
