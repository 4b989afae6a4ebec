// Every place where the program allocates, and how the fault injection reaches it.
#pragma once

#include <string>
#include <vector>

struct AllocationSite {
    const char* name;
    std::string request;  // "SIZE K": the K-th request of SIZE bytes, as FAULT_INJECTION takes it
    std::vector<std::string> lines_before;  // what a failure there leaves on standard output
};

// One request per allocation site of the program; each size is used by that site alone.
const std::vector<AllocationSite>& allocation_sites();
