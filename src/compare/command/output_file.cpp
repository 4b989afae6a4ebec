#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "file_descriptor.h"

namespace {

namespace fs = std::filesystem;

Failure cannot_write(const std::string& path, const std::string& why) {
    return failure(path + ": cannot be written: " + why);
}

Failure cannot_write(const std::string& path) { return cannot_write(path, std::strerror(errno)); }

Failure directory_failure(const std::string& path) {
    return cannot_write(path, "it is a directory; give the name of a file");
}

// The file a path finally names: a symbolic link's target, so that the rename replaces the target
// and not the link; the path itself otherwise (also when a link leads nowhere yet).
std::string final_path(const std::string& path) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
        return path;
    }
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

std::string folder_of(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// A new, empty, hidden file beside `path` (same folder, so same file system, so the rename is
// atomic), named after it so that one left by a crash says where it came from; invalid, with
// errno set, when it cannot be created.
FileDescriptor create_temporary(const std::string& path, std::string& temporary) {
    // Kept well inside the usual 255-byte limit of a file name.
    const std::string name = fs::path(path).filename().string().substr(0, 200);
    temporary = (fs::path(folder_of(path)) / ("." + name + ".XXXXXX")).string();
    return FileDescriptor(mkostemp(temporary.data(), O_CLOEXEC));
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
Status write_in_place(const std::string& path, const std::string& text) {
    FileDescriptor descriptor(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!descriptor.valid() || !write_all(descriptor.get(), text) || descriptor.reset() != 0) {
        return cannot_write(path);
    }
    return {};
}

// The text in a temporary file beside `target`, flushed, then renamed over it: after a crash the
// name holds either the old text or the new, never an empty or partial file.
Status replace_whole(const std::string& path, const std::string& target, const std::string& text,
                     mode_t mode) {
    std::string temporary;
    FileDescriptor descriptor = create_temporary(target, temporary);
    if (!descriptor.valid()) {
        return cannot_write(path);
    }
    if (!write_all(descriptor.get(), text) || fchmod(descriptor.get(), mode) != 0 ||
        fsync(descriptor.get()) != 0 || descriptor.reset() != 0 ||
        rename(temporary.c_str(), target.c_str()) != 0) {
        const Failure failed = cannot_write(path);
        unlink(temporary.c_str());
        return failed;
    }
    // The rename itself reaches the disk with the folder; a failure here loses nothing written.
    const FileDescriptor folder(open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) {
        fsync(folder.get());
    }
    return {};
}

}  // namespace

Status check_output_path(const std::string& path) {
    const std::string target = final_path(path);
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return directory_failure(path);
        }
        if (!S_ISREG(status.st_mode)) {
            return access(target.c_str(), W_OK) == 0 ? Status() : cannot_write(path);
        }
    }
    std::string temporary;
    const FileDescriptor descriptor = create_temporary(target, temporary);
    if (!descriptor.valid()) {
        return cannot_write(path);
    }
    unlink(temporary.c_str());
    return {};
}

Status write_output_file(const std::string& path, const std::string& text) {
    const std::string target = final_path(path);
    struct stat status {};
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        return directory_failure(path);
    }
    if (exists && !S_ISREG(status.st_mode)) {
        return write_in_place(target, text);
    }
    return replace_whole(path, target, text, exists ? (status.st_mode & 07777) : new_file_mode());
}
