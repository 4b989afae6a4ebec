#include "output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "result.h"

namespace {

// Links followed at most, as the kernel does before it gives up (ELOOP).
constexpr int largest_link_chain = 40;

// The number that ends `path` after `prefix`, or -1 when it is not all digits.
int number_after(const std::string& path, const std::string& prefix) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() - prefix.size() > 9) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') {
            return -1;
        }
        value = value * 10 + (path[i] - '0');
    }
    return value;
}

// Where the link at `path` leads, as a path from here.
Result<std::string> link_target(const std::string& path) {
    char text[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), text, sizeof text);
    if (length < 0) {
        return failure(path + ": " + std::strerror(errno));
    }
    if (length == 0 || static_cast<std::size_t>(length) >= sizeof text) {
        return failure(path + ": a link to no path, or to one longer than PATH_MAX");
    }
    const std::string target(text, static_cast<std::size_t>(length));
    if (target[0] == '/') {
        return target;
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
}

// Whether `descriptor` is open for writing on the file `a` describes.
bool writes_to(const struct stat& a, int descriptor) {
    struct stat b {};
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fstat(descriptor, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int descriptor_named(const std::string& path) {
    if (path == "/dev/stdin") {
        return 0;
    }
    if (path == "/dev/stdout") {
        return 1;
    }
    if (path == "/dev/stderr") {
        return 2;
    }
    for (const std::string& prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
          std::string("/proc/thread-self/fd/"), "/proc/" + std::to_string(getpid()) + "/fd/"}) {
        const int descriptor = number_after(path, prefix);
        if (descriptor >= 0) {
            return descriptor;
        }
    }
    return -1;
}

OutputTarget output_target(const std::string& path) {
    OutputTarget target;
    // Each name on the way through the links, since /dev/stdout leads to a file's own name (or to
    // "pipe:[...]", which names nothing) once the last link is followed.
    std::string name = path;
    for (int hop = 0; hop < largest_link_chain; ++hop) {
        target.descriptor = descriptor_named(name);
        if (target.descriptor >= 0) {
            return target;
        }
        struct stat link {};
        if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            break;
        }
        // A link that cannot be followed ends the way: the path itself is checked below.
        const Result<std::string> next = link_target(name);
        if (!next) {
            break;
        }
        name = *next;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
        for (const int descriptor : {1, 2}) {
            if (writes_to(status, descriptor)) {
                target.descriptor = descriptor;
                return target;
            }
        }
    }
    target.path = path;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) {
            target.path = resolved;
        }
    }
    return target;
}
