#include "text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool read_text_file(const std::string& path, std::size_t limit, std::string& text,
                    std::string& problem) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        problem = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        problem = "cannot be read: it is a directory";
        close(descriptor);
        return false;
    }
    text.clear();
    char chunk[65536];
    ssize_t count = 0;
    // One chunk past the limit tells a file at the limit from a larger one.
    while (text.size() <= limit &&
           ((count = read(descriptor, chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR))) {
        text.append(chunk, count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    const int error = errno;
    close(descriptor);
    if (count < 0) {
        problem = std::string("cannot be read: ") + std::strerror(error);
        return false;
    }
    if (text.size() > limit) {
        problem = "larger than " + std::to_string(limit >> 20) + " MiB, more than is read";
        text.clear();
        return false;
    }
    return true;
}
