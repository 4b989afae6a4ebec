#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string cannot_write(const std::string& path, const std::string& why) {
    return path + ": cannot be written: " + why;
}

std::string directory_message(const std::string& path) {
    return cannot_write(path, "it is a directory; give the name of a file");
}

// The file a path finally names: a symbolic link's target, so that the rename replaces the target
// and not the link; the path itself otherwise (also when a link leads nowhere yet).
std::string final_path(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty, hidden file beside `path` (same folder, so same file system, so the rename is
// atomic), named after it so that one left by a crash says where it came from. Returns its
// descriptor, or -1 with errno set.
int create_temporary(const std::string& path, std::string& temporary) {
    const std::string folder = folder_of(path);
    const std::size_t slash = path.rfind('/');
    // Kept well inside the usual 255-byte limit of a file name.
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    temporary = folder + (folder == "/" ? "" : "/") + "." + name + ".XXXXXX";
    return mkostemp(temporary.data(), O_CLOEXEC);
}

bool write_all(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A device, a pipe or a socket: written in place, there is nothing to replace.
bool write_in_place(const std::string& path, const std::string& text, std::string& problem) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0 || !write_all(descriptor, text)) {
        problem = cannot_write(path, std::strerror(errno));
        if (descriptor >= 0) {
            close(descriptor);
        }
        return false;
    }
    close(descriptor);
    return true;
}

}  // namespace

bool check_output_path(const std::string& path, std::string& problem) {
    const std::string target = final_path(path);
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            problem = directory_message(path);
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            if (access(target.c_str(), W_OK) != 0) {
                problem = cannot_write(path, std::strerror(errno));
                return false;
            }
            return true;
        }
    }
    std::string temporary;
    const int descriptor = create_temporary(target, temporary);
    if (descriptor < 0) {
        problem = cannot_write(path, std::strerror(errno));
        return false;
    }
    close(descriptor);
    unlink(temporary.c_str());
    return true;
}

bool write_output_file(const std::string& path, const std::string& text, std::string& problem) {
    const std::string target = final_path(path);
    struct stat status {};
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        problem = directory_message(path);
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        return write_in_place(target, text, problem);
    }
    std::string temporary;
    const int descriptor = create_temporary(target, temporary);
    if (descriptor < 0) {
        problem = cannot_write(path, std::strerror(errno));
        return false;
    }
    const mode_t mode = exists ? (status.st_mode & 07777) : new_file_mode();
    // Flushed before the rename: after a crash the name holds either the old text or the new,
    // never an empty or partial file.
    if (!write_all(descriptor, text) || fchmod(descriptor, mode) != 0 || fsync(descriptor) != 0) {
        problem = cannot_write(path, std::strerror(errno));
        close(descriptor);
        unlink(temporary.c_str());
        return false;
    }
    if (close(descriptor) != 0 || rename(temporary.c_str(), target.c_str()) != 0) {
        problem = cannot_write(path, std::strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder; a failure here loses nothing written.
    const int folder = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}
