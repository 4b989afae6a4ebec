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

Status write_standard_output(const std::string& text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        loss_reported = true;
        return failure(lost(errno));
    }
    return {};
}

Status close_standard_output() {
    errno = 0;
    const bool failed_before = std::ferror(stdout) != 0;
    if ((std::fclose(stdout) != 0 || failed_before) && !loss_reported) {
        return failure(errno != 0 ? lost(errno) : std::string("standard output cannot be written"));
    }
    return {};
}
