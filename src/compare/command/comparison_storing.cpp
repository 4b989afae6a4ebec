#include "comparison_storing.h"

#include <sys/stat.h>

#include "comparison_store.h"
#include "environment.h"
#include "file_digest.h"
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
    return store_comparison(path, stored_record(comparison, tag, utc_now()));
}

Status record_digests(std::vector<Program>& programs) {
    for (Program& program : programs) {
        if (!program.loaded_from.empty()) {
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
    const std::size_t colon = value.rfind(':');
    if (stat(value.c_str(), &status) == 0 || colon == std::string::npos) {
        return {value, ""};
    }
    return {value.substr(0, colon), value.substr(colon + 1)};
}
