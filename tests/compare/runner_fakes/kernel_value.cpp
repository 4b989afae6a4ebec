// A kernel that only tells its build apart: two archives define the same name, each with its own
// value (KERNEL_VALUE), so that a runner of both shows which copy a call reached.
#ifndef KERNEL_VALUE
#error "KERNEL_VALUE must be set"
#endif

int kernel_value();

int kernel_value() { return KERNEL_VALUE; }
