// A folder of this process's own for files on their way (a profile being written, perf's data).
// It goes with everything in it when its owner drops it, and when a signal ends the process
// (ending_signals.h). A process killed outright (SIGKILL, a power cut) leaves it behind; while the
// folder exists its owner holds a lock on it, which the system lets go with the process, so that
// a later run can tell such a folder from one in use and remove it.
#pragma once

#include <memory>
#include <string>

#include "ending_signals.h"
#include "file_descriptor.h"
#include "result.h"

class TemporaryFolder {
public:
    TemporaryFolder() = default;
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Makes a new folder in `parent` named `prefix` and six random characters; fails with the
    // system's reason (the folder named by its pattern).
    Status make(const std::string& parent, const std::string& prefix);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    FileDescriptor lock_;
    std::unique_ptr<RemovedOnSignal> removed_;
};

// $TMPDIR, or /tmp where it is not set.
std::string temporary_parent();

// Removes the folders of `parent` that TemporaryFolder made with `prefix` and whose owner has
// ended: not locked, this user's, and unchanged for stale_folder_age seconds (a folder is locked
// at once when made; the age leaves room for an owner paused in between). Anything it cannot
// open, lock or remove is left as it is.
void remove_stale_folders(const std::string& parent, const std::string& prefix);

constexpr double stale_folder_age = 60;
