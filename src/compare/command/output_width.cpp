/*
 * Takes the column count from the first source that gives a usable positive number.
 */
#include "output_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "disassembly_view.h"

std::size_t output_width() {
    const char* columns = std::getenv("COLUMNS");
    if (columns != nullptr && *columns != '\0') {
        char* end = nullptr;
        const unsigned long value = std::strtoul(columns, &end, 10);
        // The whole value must parse: "120" is taken, while "80x", "0" and "100000" fall through
        // to the terminal.
        if (*end == '\0' && value > 0 && value < 100000) {
            return value;
        }
    }
    winsize size{};
    if (isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0) {
        return size.ws_col;
    }
    return default_output_width;
}
