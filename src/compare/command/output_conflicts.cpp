#include "output_conflicts.h"

#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>

#include "output_target.h"

namespace {

// What makes two paths one file: the device and inode of an existing file (whatever links or
// names lead there), else the folder's resolved path and the name in it.
struct FileIdentity {
    bool exists = false;
    bool in_place = false;  // written where it is: through a descriptor, or not a regular file
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;
};

FileIdentity identity_of(const std::string& path) {
    FileIdentity identity;
    struct stat status {};
    const OutputTarget target = output_target(path);
    const bool found = target.descriptor >= 0 ? fstat(target.descriptor, &status) == 0
                                              : stat(path.c_str(), &status) == 0;
    if (found) {
        identity.exists = true;
        identity.in_place = target.descriptor >= 0 || !S_ISREG(status.st_mode);
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char resolved[PATH_MAX];
    identity.resolved = (realpath(folder.c_str(), resolved) != nullptr ? resolved : folder) +
                        std::string("/") +
                        (slash == std::string::npos ? path : path.substr(slash + 1));
    return identity;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists != b.exists) {
        return false;
    }
    return a.exists ? a.device == b.device && a.inode == b.inode : a.resolved == b.resolved;
}

}  // namespace

Status check_output_conflicts(const Options& options) {
    const std::vector<NamedOutput>& outputs = options.outputs;
    std::vector<FileIdentity> identities;
    for (const NamedOutput& output : outputs) {
        identities.push_back(identity_of(output.path));
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string named = outputs[i].option + " " + outputs[i].path;
        for (const Source& source : options.sources) {
            // An input that does not exist is reported as such, later.
            const FileIdentity input = identity_of(source.path);
            if (input.exists && same_file(identities[i], input)) {
                return failure(named + " is " +
                               (source.stored  ? "the store of comparisons "
                                : source.saved ? "the saved comparison "
                                               : "the executable ") +
                               source.path +
                               ": an output must not replace what the comparison reads");
            }
        }
        // The store added to, even one not made yet, and the store whose history is shown.
        for (const std::string& store : {options.store_path, options.history_path}) {
            if (!store.empty() && same_file(identities[i], identity_of(store))) {
                return failure(named + " is the store of comparisons " + store +
                               ": an output must not replace it");
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            // Written in place, both follow one another; replaced, only the last stays.
            const bool both_in_place = identities[i].in_place && identities[j].in_place;
            if (!both_in_place && same_file(identities[i], identities[j])) {
                return failure(named + " is the same file as " + outputs[j].option + " " +
                               outputs[j].path +
                               ": only the last would be kept; give each output "
                               "a file of its own");
            }
        }
    }
    return {};
}
