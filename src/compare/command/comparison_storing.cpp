#include "comparison_storing.h"

#include <sys/stat.h>

#include "comparison_store.h"
#include "environment.h"
#include "file_digest.h"
#include "kernel_archive.h"
#include "output_file.h"
#include "stored_record.h"

Status check_store_path(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        const Status creatable = check_output_path(path);
        if (!creatable) {
            return creatable;
        }
    }
    return check_store(path);
}

Result<std::int64_t> store_in(const std::string& path, const Comparison& comparison,
                              const std::string& tag) {
    StoredComparison record = stored_record(comparison, tag, utc_now());
    // Each build's kernel archive as it was linked, once however many builds share it, so that a
    // later comparison can measure the stored build again.
    for (const Executable& executable : comparison.executables) {
        const std::optional<RunnerBuild>& runner = executable.program.runner;
        if (!runner || !executable.program.loaded_from.empty()) {
            continue;
        }
        const std::string& sha256 = runner->archive.sha256;
        bool kept = false;
        for (const ArchiveContent& archive : record.archives) {
            kept = kept || archive.sha256 == sha256;
        }
        if (kept) {
            continue;
        }
        const Result<std::string> bytes = read_kernel_archive_bytes(runner->archive);
        if (!bytes) {
            return failure(path + ": cannot store the comparison: " + bytes.error());
        }
        record.archives.push_back({sha256, *bytes});
    }
    return store_comparison(path, record);
}

Status record_digests(std::vector<Program>& programs) {
    for (Program& program : programs) {
        if (!executable_run_now(program)) {
            continue;
        }
        const Result<std::string> digest = sha256_of_file(program.path);
        if (!digest) {
            return failure(digest.error());
        }
        program.sha256 = *digest;
    }
    return {};
}

StoredSource stored_source(const std::string& value) {
    struct stat status {};
    // Unless a file has the whole value as its name, a:b:c gives the path a:b and the build c.
    const std::size_t colon = value.rfind(':');
    if (stat(value.c_str(), &status) == 0 || colon == std::string::npos) {
        return {value, ""};
    }
    return {value.substr(0, colon), value.substr(colon + 1)};
}
