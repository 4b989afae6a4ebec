#include "text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_descriptor.h"

Result<std::string> read_text_file(const std::string& path, std::size_t limit) {
    const FileDescriptor descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.valid()) {
        return failure(std::string("cannot be read: ") + std::strerror(errno));
    }
    struct stat status {};
    if (fstat(descriptor.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return failure("cannot be read: it is a directory");
    }
    std::string text;
    char chunk[65536];
    ssize_t count = 0;
    // One chunk past the limit tells a file at the limit from a larger one.
    while (text.size() <= limit && ((count = read(descriptor.get(), chunk, sizeof chunk)) > 0 ||
                                    (count < 0 && errno == EINTR))) {
        text.append(chunk, count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    if (count < 0) {
        return failure(std::string("cannot be read: ") + std::strerror(errno));
    }
    if (text.size() > limit) {
        return failure("larger than " + std::to_string(limit >> 20) + " MiB, more than is read");
    }
    return text;
}
