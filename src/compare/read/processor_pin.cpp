#include "processor_pin.h"

#include <sched.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

bool allowed_set(cpu_set_t& set) {
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0;
}

bool has(const cpu_set_t& set, int cpu) {
    return cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(static_cast<std::size_t>(cpu), &set);
}

}  // namespace

std::string allowed_processors() {
    cpu_set_t set;
    if (!allowed_set(set)) {
        return "";
    }
    std::string text;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!has(set, cpu) || (cpu > 0 && has(set, cpu - 1))) {
            continue;
        }
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && has(set, last + 1)) {
            ++last;
        }
        text += (text.empty() ? "" : ",") + std::to_string(cpu) +
                (last > cpu ? "-" + std::to_string(last) : "");
    }
    return text;
}

bool processor_allowed(int processor) {
    cpu_set_t set;
    return processor >= 0 && allowed_set(set) && has(set, processor);
}

Pinning pin_to_processor(int requested) {
    Pinning pinning;
    cpu_set_t set;
    if (!allowed_set(set)) {
        pinning.problem = std::string("the processors allowed could not be read: ") + std::strerror(errno);
        return pinning;
    }
    int chosen = requested;
    for (int cpu = 0; chosen < 0 && cpu < CPU_SETSIZE; ++cpu) {
        if (has(set, CPU_SETSIZE - 1 - cpu)) {
            chosen = CPU_SETSIZE - 1 - cpu;
        }
    }
    if (!has(set, chosen)) {
        pinning.problem = "processor " + std::to_string(chosen) + " is not one this process may use";
        return pinning;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(chosen), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        pinning.problem = std::string("the processor mask could not be set: ") + std::strerror(errno);
        return pinning;
    }
    pinning.processor = chosen;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (has(set, cpu)) {
            pinning.allowed_before.push_back(cpu);
        }
    }
    return pinning;
}

void unpin(const Pinning& pinning) {
    if (pinning.processor < 0) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : pinning.allowed_before) {
        CPU_SET(static_cast<std::size_t>(cpu), &set);
    }
    // A mask that cannot be set back leaves the tool pinned: slower counting, the same counts.
    sched_setaffinity(0, sizeof set, &set);
}
