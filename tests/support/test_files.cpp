#include "test_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <stdlib.h>

std::string new_test_folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ccbench-test-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

std::string file_text(const std::string& path) {
    // Through the buffer, not an iterator: a folder or an unreadable file then reads as empty
    // instead of throwing.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
