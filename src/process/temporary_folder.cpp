#include "temporary_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {

// mkdtemp's six characters.
constexpr std::size_t random_characters = 6;

FileDescriptor open_folder(const std::string& path) {
    return FileDescriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool made_by_temporary_folder(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + random_characters &&
           name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TemporaryFolder::~TemporaryFolder() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Given up only now: a signal during the removal still removes what is left.
    removed_.reset();
}

Status TemporaryFolder::make(const std::string& parent, const std::string& prefix) {
    std::string pattern = parent + (parent == "/" ? "" : "/") + prefix + "XXXXXX";
    // Tracked before any signal can end the process with the folder made.
    const EndingSignalsHeld held;
    if (mkdtemp(pattern.data()) == nullptr) {
        return failure(pattern + ": " + std::strerror(errno));
    }
    path_ = pattern;
    removed_ = std::make_unique<RemovedOnSignal>(path_, Removal::folder);
    // Without a lock (a file system that has none, where no one can lock it as stale either) the
    // folder is used all the same.
    lock_ = open_folder(path_);
    if (lock_.valid()) {
        flock(lock_.get(), LOCK_EX | LOCK_NB);
    }
    return {};
}

std::string temporary_parent() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

void remove_stale_folders(const std::string& parent, const std::string& prefix) {
    DIR* directory = opendir(parent.c_str());
    if (directory == nullptr) {
        return;
    }
    std::vector<std::string> names;
    for (dirent* entry; (entry = readdir(directory)) != nullptr;) {
        if (made_by_temporary_folder(entry->d_name, prefix)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        const std::string path = parent + "/" + name;
        const FileDescriptor folder = open_folder(path);
        struct stat status {};
        // Held while the folder goes, so that no second run removes it at the same time.
        if (!folder.valid() || fstat(folder.get(), &status) != 0 || status.st_uid != geteuid() ||
            static_cast<double>(now - status.st_mtime) < stale_folder_age ||
            flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}
