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

// One processor's claim: its lock, taken without waiting, or why it was not.
struct Claim {
    FileDescriptor lock;
    ProcessorClaim state = ProcessorClaim::unclaimed;
    std::string problem;
};

Claim unclaimed(const std::string& problem) {
    return {FileDescriptor(), ProcessorClaim::unclaimed, problem};
}

Claim unclaimed(const std::string& path, int error) {
    return unclaimed(path + ": " +
                     (error == ELOOP ? "a symbolic link, not followed" : std::strerror(error)));
}

// The claim file of `processor` opened and locked. An existing file is opened without O_CREAT
// (which a sticky folder may refuse on another user's file) and read-only (all a lock needs);
// a missing one is created by this process alone (O_EXCL), so that the one mode it sets is on a
// file it made. O_NOFOLLOW: no symbolic link is followed; O_NONBLOCK: a FIFO does not hang.
Claim claim(const std::string& folder, int processor) {
    const std::string path = processor_claim_path(folder, processor);
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Another comparison may create or remove the file between two steps: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileDescriptor file(open(path.c_str(), flags));
        if (!file.valid() && errno == ENOENT) {
            file = FileDescriptor(open(path.c_str(), flags | O_CREAT | O_EXCL, claim_file_mode));
            if (!file.valid() && errno == EEXIST) {
                continue;
            }
            // The umask may have kept other users out; the file is this process's own.
            if (file.valid() && fchmod(file.get(), claim_file_mode) != 0) {
                return unclaimed(path, errno);
            }
        }
        if (!file.valid()) {
            return unclaimed(path, errno);
        }
        struct stat status {};
        if (fstat(file.get(), &status) != 0) {
            return unclaimed(path, errno);
        }
        if (!S_ISREG(status.st_mode)) {
            return unclaimed(path + ": not a plain file");
        }
        // A hard link planted at the name would have the tool lock another file: refused.
        if (status.st_nlink != 1) {
            return unclaimed(path + ": a file of " + std::to_string(status.st_nlink) +
                             " names, not one");
        }
        if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK ? Claim{FileDescriptor(), ProcessorClaim::held, ""}
                                        : unclaimed(path, errno);
        }
        // A lock on a file removed meanwhile would claim nothing: it must be the one at the name.
        struct stat named {};
        if (lstat(path.c_str(), &named) == 0 && named.st_dev == status.st_dev &&
            named.st_ino == status.st_ino) {
            return {std::move(file), ProcessorClaim::own, ""};
        }
    }
    return unclaimed(path + ": replaced while it was being locked");
}

// The highest-numbered processor of `set` whose claim this process could take, with the claim;
// without one, the highest-numbered processor whose claim could not be taken (it may be free),
// or else the highest-numbered processor of `set`, with what its claim gave.
int choose_processor(const cpu_set_t& set, const std::string& folder, Claim& claimed) {
    int fallback = -1;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (!has(set, cpu)) {
            continue;
        }
        Claim each = claim(folder, cpu);
        const bool better = fallback < 0 || (claimed.state == ProcessorClaim::held &&
                                             each.state == ProcessorClaim::unclaimed);
        if (each.state == ProcessorClaim::own || better) {
            claimed = std::move(each);
            fallback = cpu;
        }
        if (claimed.state == ProcessorClaim::own) {
            return cpu;
        }
    }
    return fallback;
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
    Claim claimed;
    const int chosen = requested >= 0 ? requested : choose_processor(set, claims_folder, claimed);
    if (!has(set, chosen)) {
        pinning.problem =
            "processor " + std::to_string(chosen) + " is not one this process may use";
        return pinning;
    }
    if (requested >= 0) {
        claimed = claim(claims_folder, requested);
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
    pinning.claim = std::move(claimed.lock);
    pinning.claim_state = claimed.state;
    pinning.claim_problem = claimed.problem;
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
