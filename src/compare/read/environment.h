// The machine a comparison runs on, as far as it bears on the figures.
#pragma once

#include <string>
#include <vector>

struct Environment {
    std::string processor;   // the processor's brand string, or "unknown"
    bool virtual_machine = false;  // the hypervisor flag of CPUID
    std::string hypervisor;  // the hypervisor's vendor signature, when it gives one
    // Each distinct frequency governor the system exposes ("performance", "powersave", ...), empty
    // where it exposes none (many virtual machines).
    std::vector<std::string> governors;
    std::string host;    // the host name, which tells one machine from another in a store
    std::string kernel;  // the kernel's release
};

Environment read_environment();

// The current time in UTC as "YYYY-MM-DDThh:mm:ssZ".
std::string utc_now();
