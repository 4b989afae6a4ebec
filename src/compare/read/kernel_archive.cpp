#include "kernel_archive.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "file_digest.h"
#include "report_format.h"
#include "text.h"
#include "text_file.h"

namespace {

// The record's keys, in the order the build writes them.
constexpr std::array<const char*, 10> record_keys = {"ccbench-kernels",   "executable",
                                                     "executable_sha256", "archive",
                                                     "archive_sha256",    "compiler_id",
                                                     "compiler_version",  "compiler_path",
                                                     "build_type",        "flags"};

bool is_digest(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Printable ASCII only: the record is one line per key, read back into messages and the cache's
// key.
bool is_plain(const std::string& text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

std::string short_digest(const std::string& digest) { return digest.substr(0, 12) + "..."; }

// A regular file's size, or why it is not one.
Result<std::uint64_t> regular_file_size(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return failure(path + " does not exist");
        }
        return failure(path + " cannot be read: " + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return failure(path + " is not a regular file");
    }
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace

Status parse_kernel_record(const std::string& text, KernelArchive& archive,
                           std::string& recorded_archive_sha256) {
    if (text.empty() || text.back() != '\n') {
        return failure("it does not end with a line feed");
    }
    std::array<std::string, record_keys.size()> values;
    std::size_t line = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string content = text.substr(at, end - at);
        at = end + 1;
        if (line >= record_keys.size()) {
            return failure("it has more than " + std::to_string(record_keys.size()) + " lines");
        }
        const std::string prefix = std::string(record_keys[line]) + ": ";
        if (!starts_with(content, prefix) || !is_plain(content)) {
            return failure("line " + std::to_string(line + 1) + " is " + quoted(content) +
                           ", not \"" + prefix + "...\" in plain text");
        }
        values[line] = content.substr(prefix.size());
        ++line;
    }
    if (line != record_keys.size()) {
        return failure("it has " + std::to_string(line) + " lines, not " +
                       std::to_string(record_keys.size()));
    }
    if (values[0] != "1") {
        return failure("it is of format " + quoted(values[0]) + ", not 1");
    }
    if (!is_digest(values[2]) || !is_digest(values[4])) {
        return failure("a SHA-256 in it is not 64 lower-case hexadecimal digits");
    }
    for (std::size_t key = 5; key <= 8; ++key) {
        if (values[key].empty()) {
            return failure(std::string("its ") + record_keys[key] + " is empty");
        }
    }
    archive.executable_sha256 = values[2];
    recorded_archive_sha256 = values[4];
    archive.compiler_id = values[5];
    archive.compiler_version = values[6];
    archive.compiler_path = values[7];
    archive.compiler = values[5] + " " + values[6] + " " + values[7];
    archive.build_type = values[8];
    archive.flags = values[9];
    return {};
}

Result<KernelArchive> find_kernel_archive(const std::string& executable,
                                          const std::string& executable_sha256) {
    KernelArchive archive;
    archive.path = executable + "-kernels.a";
    const std::string record_path = executable + "-kernels.txt";
    const Result<std::uint64_t> size = regular_file_size(archive.path);
    if (!size) {
        return failure("no kernel archive beside the executable: " + size.error());
    }
    if (*size > largest_kernel_archive) {
        return failure(archive.path + " is larger than any build's kernels (" +
                       std::to_string(*size) + " bytes)");
    }
    const Result<std::uint64_t> record_size = regular_file_size(record_path);
    if (!record_size) {
        return failure("the kernel archive has no record: " + record_size.error());
    }
    const Result<std::string> text = read_regular_file(record_path, largest_kernel_record);
    if (!text) {
        return failure(record_path + " " + text.error());
    }
    std::string recorded_archive_sha256;
    const Status parsed = parse_kernel_record(*text, archive, recorded_archive_sha256);
    if (!parsed) {
        return failure(record_path + " is not a kernel record: " + parsed.error());
    }
    std::string expected = executable_sha256;
    if (expected.empty()) {
        Result<std::string> digest = sha256_of_file(executable);
        if (!digest) {
            return failure(digest.error());
        }
        expected = std::move(*digest);
    }
    if (archive.executable_sha256 != expected) {
        return failure(record_path + " was written for another executable (SHA-256 " +
                       short_digest(archive.executable_sha256) + ", not " + short_digest(expected) +
                       "): the executable was rebuilt or replaced after its kernels were "
                       "written beside it");
    }
    Result<std::string> digest = sha256_of_file(archive.path);
    if (!digest) {
        return failure(digest.error());
    }
    if (*digest != recorded_archive_sha256) {
        return failure(archive.path + " is not the archive its record names (SHA-256 " +
                       short_digest(*digest) + ", not " + short_digest(recorded_archive_sha256) +
                       ")");
    }
    archive.sha256 = std::move(*digest);
    return archive;
}

Result<std::string> read_kernel_archive_bytes(const KernelArchive& archive) {
    const Result<std::string> bytes = read_regular_file(archive.path, largest_kernel_archive);
    if (!bytes) {
        return failure(archive.path + " " + bytes.error());
    }
    const Result<std::string> digest = sha256_of_text(*bytes);
    if (!digest) {
        return failure(digest.error());
    }
    if (*digest != archive.sha256) {
        return failure(archive.path + " changed since it was measured (its SHA-256 is another)");
    }
    return bytes;
}
