// read_cycles: the processor's time-stamp counter, read after a serialising CPUID.
//
// The time-stamp counter is a 64-bit count of ticks at a constant rate (on current processors the
// nominal clock, not the clock the core runs at), so a figure is in ticks, not core cycles. It
// cannot be trusted across a move to a core whose counter is not synchronised with the first one,
// and every reading carries the cost of CPUID: about a hundred ticks on bare metal, thousands
// where a hypervisor traps the instruction. Nothing here subtracts that cost.
//
// Why CPUID: RDTSC is not ordered with the instructions around it, so the processor could read the
// counter while the kernel's last instructions are still in flight. CPUID is serialising: every
// instruction before it completes before the next one starts. Only that effect is wanted; what it
// returns is discarded.
#pragma once

#include <cstdint>

#if !defined(__x86_64__)
#error "read_cycles needs an x86-64 processor with CPUID and RDTSC"
#endif

inline std::uint64_t read_cycles() {
    std::uint32_t low = 0;       // in: CPUID leaf 0; out: low half of the counter (RDTSC's EAX)
    std::uint32_t high;          // out: high half of the counter (RDTSC's EDX)
    std::uint32_t sub_leaf = 0;  // in: CPUID sub-leaf 0; CPUID overwrites ECX
    // volatile: never dropped, merged with another reading or hoisted out of a loop.
    // "memory": no load, store or call (the kernel's) moves across the reading.
    // rbx: CPUID overwrites EBX.
    asm volatile(
        "cpuid\n\t"
        "rdtsc"
        : "+a"(low), "=d"(high), "+c"(sub_leaf)
        :
        : "rbx", "memory");
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// read_cycles_fenced: the same counter between two LFENCE instructions, for the kernel runner of
// ccbench-compare, which times one call of a kernel at a time.
//
// Why no CPUID: in a virtual machine whose hypervisor traps CPUID a serialised reading costs
// thousands of ticks, and varies with the host, which swamps a short call. RDTSC itself is not
// trapped. LFENCE does not start a later instruction until every earlier one has completed
// locally: the first keeps RDTSC from reading before the kernel's last instructions, the second
// keeps the kernel's first instructions from starting before the reading. Stores may still drain
// after the reading; a call's sum of spans carries that, as the serialised reading's would not.
inline std::uint64_t read_cycles_fenced() {
    std::uint32_t low;   // out: low half of the counter (RDTSC's EAX)
    std::uint32_t high;  // out: high half of the counter (RDTSC's EDX)
    // volatile and "memory": as for read_cycles, nothing moves across the reading.
    asm volatile(
        "lfence\n\t"
        "rdtsc\n\t"
        "lfence"
        : "=a"(low), "=d"(high)
        :
        : "memory");
    return (static_cast<std::uint64_t>(high) << 32) | low;
}
