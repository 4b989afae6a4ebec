#include "standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string lost(int error) {
    return std::string("standard output cannot be written: ") + std::strerror(error);
}

// A loss reported once is not reported again when the stream is closed.
bool loss_reported = false;

}  // namespace

void hold_closed_standard_descriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) {
            // The lowest free number: the one that is closed.
            open("/dev/null", O_RDONLY);
        }
    }
}

bool write_standard_output(const std::string& text, std::string& problem) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        problem = lost(errno);
        loss_reported = true;
        return false;
    }
    return true;
}

bool close_standard_output(std::string& problem) {
    errno = 0;
    const bool failed_before = std::ferror(stdout) != 0;
    if ((std::fclose(stdout) != 0 || failed_before) && !loss_reported) {
        problem = errno != 0 ? lost(errno) : std::string("standard output cannot be written");
        return false;
    }
    return true;
}
