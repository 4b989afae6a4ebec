#include "processor_pin.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

bool allowed_set(cpu_set_t& set) {
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0;
}

bool has(const cpu_set_t& set, int cpu) {
    return cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(static_cast<std::size_t>(cpu), &set);
}

// The lock of `processor`'s claim file, taken without waiting; an invalid descriptor when another
// process holds it or the file cannot be opened (then nothing is known, and nothing is claimed).
FileDescriptor claim(const std::string& folder, int processor) {
    const std::string path = processor_claim_path(folder, processor);
    // O_NOFOLLOW: a link planted at the name in a shared folder is not followed.
    FileDescriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid()) {
        return file;
    }
    // Readable and lockable by every user's comparisons, whatever the umask.
    fchmod(file.get(), 0666);
    if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        file.reset();
    }
    return file;
}

// The highest-numbered processor of `set` whose claim this process could take, with the claim;
// without one, the highest-numbered processor of `set` and no claim.
int choose_processor(const cpu_set_t& set, const std::string& folder, FileDescriptor& claimed) {
    int highest = -1;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (!has(set, cpu)) {
            continue;
        }
        if (highest < 0) {
            highest = cpu;
        }
        FileDescriptor lock = claim(folder, cpu);
        if (lock.valid()) {
            claimed = std::move(lock);
            return cpu;
        }
    }
    return highest;
}

}  // namespace

std::string processor_claim_path(const std::string& folder, int processor) {
    return folder + "/ccbench-compare-processor-" + std::to_string(processor) + ".lock";
}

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

Pinning pin_to_processor(int requested, const std::string& claims_folder) {
    Pinning pinning;
    cpu_set_t set;
    if (!allowed_set(set)) {
        pinning.problem =
            std::string("the processors allowed could not be read: ") + std::strerror(errno);
        return pinning;
    }
    const int chosen =
        requested >= 0 ? requested : choose_processor(set, claims_folder, pinning.claim);
    if (!has(set, chosen)) {
        pinning.problem =
            "processor " + std::to_string(chosen) + " is not one this process may use";
        return pinning;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(chosen), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        pinning.problem =
            std::string("the processor mask could not be set: ") + std::strerror(errno);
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
