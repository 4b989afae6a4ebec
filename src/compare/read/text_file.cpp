#include "text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_descriptor.h"

namespace {

std::string system_reason() { return std::string("cannot be read: ") + std::strerror(errno); }

Result<std::string> read_bounded(const FileDescriptor& descriptor, std::size_t limit) {
    std::string text;
    char chunk[65536];
    ssize_t count = 0;
    // One chunk past the limit tells a file at the limit from a larger one.
    while (text.size() <= limit && ((count = read(descriptor.get(), chunk, sizeof chunk)) > 0 ||
                                    (count < 0 && errno == EINTR))) {
        text.append(chunk, count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    if (count < 0) {
        return failure(system_reason());
    }
    if (text.size() > limit) {
        return failure("larger than " + std::to_string(limit >> 20) + " MiB, more than is read");
    }
    return text;
}

}  // namespace

Result<std::string> read_text_file(const std::string& path, std::size_t limit) {
    const FileDescriptor descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.valid()) {
        return failure(system_reason());
    }
    struct stat status {};
    if (fstat(descriptor.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return failure("cannot be read: it is a directory");
    }
    return read_bounded(descriptor, limit);
}

Result<std::string> read_regular_file(const std::string& path, std::size_t limit) {
    // Opening a FIFO for reading waits for a writer, for ever if none comes, unless it does not
    // block; a regular file reads the same either way.
    const FileDescriptor descriptor(
        open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!descriptor.valid()) {
        return failure(system_reason());
    }
    struct stat status {};
    if (fstat(descriptor.get(), &status) != 0) {
        return failure(system_reason());
    }
    if (S_ISDIR(status.st_mode)) {
        return failure("cannot be read: it is a directory");
    }
    if (!S_ISREG(status.st_mode)) {
        return failure("cannot be read: it is not a regular file");
    }
    return read_bounded(descriptor, limit);
}
