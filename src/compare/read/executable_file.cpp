/*
 * Tells whether a path still names the same, unwritten file, from stat alone. An identity is taken
 * first, by check_runnable or file_identity, and check_unchanged later takes a new one and
 * compares the two. Both go through identity_of, so their fields can be compared directly.
 */
#include "executable_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

FileIdentity identity_of(const struct stat& status) {
    FileIdentity identity;
    identity.recorded = true;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::int64_t>(status.st_size);
    identity.modified_seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    identity.modified_nanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    return identity;
}

// What differs between the two identities of one path, or empty when nothing does.
std::string change(const FileIdentity& recorded, const FileIdentity& now) {
    // Tested before size and time, since a replacing file mostly differs in those too and would be
    // reported as written to.
    if (now.device != recorded.device || now.inode != recorded.inode) {
        return "another file took its name (a rebuild, a copy or a move onto it)";
    }
    // The nanoseconds catch a rewrite of the same size within one second, as finely as the file
    // system keeps time.
    if (now.size != recorded.size || now.modified_seconds != recorded.modified_seconds ||
        now.modified_nanoseconds != recorded.modified_nanoseconds) {
        return "it was written to";
    }
    return "";
}

}  // namespace

Result<FileIdentity> file_identity(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return failure(std::strerror(errno));
    }
    return identity_of(status);
}

Result<FileIdentity> check_runnable(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return failure(path + ": cannot be run: " + std::strerror(errno));
    }
    // Folders usually carry the execute permission too, so the access test alone would let them
    // pass.
    if (!S_ISREG(status.st_mode)) {
        return failure(path + ": cannot be run: not a regular file");
    }
    if (access(path.c_str(), X_OK) != 0) {
        return failure(path + ": cannot be run: " + std::strerror(errno));
    }
    return identity_of(status);
}

Status check_unchanged(const std::string& path, const FileIdentity& recorded) {
    if (!recorded.recorded) {
        return {};
    }
    const Result<FileIdentity> now = file_identity(path);
    // Any failure of stat counts as a change, so a path that can no longer be looked up stops the
    // comparison as well.
    const std::string what = now ? change(recorded, *now) : "it is gone: " + now.error();
    if (what.empty()) {
        return {};
    }
    return failure("the executable changed during the comparison: " + what +
                   "; its runs would mix two programs, so the comparison stops");
}
