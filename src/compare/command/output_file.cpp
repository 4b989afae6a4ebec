#include "output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ending_signals.h"
#include "file_descriptor.h"
#include "output_target.h"

namespace {

std::string cannot_write(const std::string& path, const std::string& why) {
    return path + ": cannot be written: " + why;
}

std::string directory_message(const std::string& path) {
    return cannot_write(path, "it is a directory; give the name of a file");
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why no file can be created beside `path`: the folder's own file system where it is one of the
// kernel's (there creating a file fails with "No such file or directory", which says nothing),
// else the system's reason.
std::string creation_problem(const std::string& path, int error) {
    struct statfs system {};
    const std::string folder = folder_of(path);
    if (statfs(folder.c_str(), &system) == 0 &&
        (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC)) {
        return "its folder " + folder + " is on the kernel's " +
               (system.f_type == PROC_SUPER_MAGIC ? "proc" : "sysfs") +
               " file system, where no new file can be made (an output is first written beside "
               "its place)";
    }
    return std::strerror(error);
}

// The temporary file beside an output: created hidden in the same folder (same file system, so
// the rename is atomic), named after it so that one left by a crash says where it came from, and
// removed again unless it took the output's place, also when a signal ends the tool meanwhile.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& path) {
        const std::string folder = folder_of(path);
        const std::size_t slash = path.rfind('/');
        // Kept well inside the usual 255-byte limit of a file name.
        const std::string name =
            path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
        path_ = folder + (folder == "/" ? "" : "/") + "." + name + ".XXXXXX";
        const EndingSignalsHeld held;
        descriptor_ = mkostemp(path_.data(), O_CLOEXEC);
        if (descriptor_ >= 0) {
            removed_ = std::make_unique<RemovedOnSignal>(path_);
        }
    }
    ~TemporaryFile() {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        if (removed_ != nullptr && !renamed_) {
            unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return descriptor_; }
    // Closes the file and moves it to `target`; false with errno set when either fails.
    bool close_and_rename(const std::string& target) {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        renamed_ = close(descriptor) == 0 && rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    std::string path_;
    int descriptor_ = -1;
    bool renamed_ = false;
    std::unique_ptr<RemovedOnSignal> removed_;
};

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
    if (!descriptor.valid() || !write_all(descriptor.get(), text)) {
        return failure(cannot_write(path, std::strerror(errno)));
    }
    return {};
}

// An open descriptor of this process: after what the tool wrote there itself.
Status write_to_descriptor(int descriptor, const std::string& path, const std::string& text) {
    std::fflush(stdout);
    if (!write_all(descriptor, text)) {
        return failure(cannot_write(path, std::strerror(errno)));
    }
    return {};
}

Status replace_whole(const std::string& path, const std::string& target, const std::string& text) {
    struct stat status {};
    const bool exists = stat(target.c_str(), &status) == 0;
    TemporaryFile temporary(target);
    if (temporary.descriptor() < 0) {
        return failure(cannot_write(path, creation_problem(target, errno)));
    }
    const mode_t mode = exists ? (status.st_mode & 07777) : new_file_mode();
    // Flushed before the rename: after a crash the name holds either the old text or the new,
    // never an empty or partial file.
    if (!write_all(temporary.descriptor(), text) || fchmod(temporary.descriptor(), mode) != 0 ||
        fsync(temporary.descriptor()) != 0 || !temporary.close_and_rename(target)) {
        return failure(cannot_write(path, std::strerror(errno)));
    }
    // The rename itself reaches the disk with the folder; a failure here loses nothing written.
    const FileDescriptor folder(
        open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) {
        fsync(folder.get());
    }
    return {};
}

}  // namespace

Status check_output_path(const std::string& path) {
    const OutputTarget target = output_target(path);
    if (target.descriptor >= 0) {
        const int flags = fcntl(target.descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            return failure(cannot_write(path, "descriptor " + std::to_string(target.descriptor) +
                                                  " is not open for writing"));
        }
        return {};
    }
    struct stat status {};
    if (stat(target.path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return failure(directory_message(path));
        }
        if (!S_ISREG(status.st_mode)) {
            if (access(target.path.c_str(), W_OK) != 0) {
                return failure(cannot_write(path, std::strerror(errno)));
            }
            return {};
        }
    }
    const TemporaryFile temporary(target.path);
    if (temporary.descriptor() < 0) {
        return failure(cannot_write(path, creation_problem(target.path, errno)));
    }
    return {};
}

Status write_output_file(const std::string& path, const std::string& text) {
    const OutputTarget target = output_target(path);
    if (target.descriptor >= 0) {
        return write_to_descriptor(target.descriptor, path, text);
    }
    struct stat status {};
    const bool exists = stat(target.path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        return failure(directory_message(path));
    }
    if (exists && !S_ISREG(status.st_mode)) {
        return write_in_place(target.path, text);
    }
    return replace_whole(path, target.path, text);
}
