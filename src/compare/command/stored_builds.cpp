#include "stored_builds.h"

#include "kernel_runner.h"

std::string stored_build_text(const StoredBuild& stored) {
    std::string text =
        stored.name + " of " + stored.store + ", comparison " + std::to_string(stored.comparison);
    return stored.tag.empty() ? text : text + " (tag " + stored.tag + ")";
}

Program stored_numbers(Program loaded, const std::string& why) {
    loaded.not_measured_again = why;
    return loaded;
}

Result<Program> stored_build_program(const StoredBuildRead& read, const Session& session,
                                     const std::string& cache_folder) {
    const Program& loaded = read.program;
    if (!loaded.runner) {
        return stored_numbers(loaded, "its comparison " + std::to_string(read.origin.comparison) +
                                          " measured it in whole runs, which keep no kernel "
                                          "archive; store a comparison of it in the kernel "
                                          "runner (without --whole-runs or --runs) to measure "
                                          "it again beside the others");
    }
    if (!read.archive_held) {
        return stored_numbers(loaded,
                              "the store holds no kernel archive of it (it was stored by a "
                              "ccbench-compare that kept none); store the build's comparison "
                              "again with this one to measure it again beside the others");
    }
    const KernelArchive& archive = loaded.runner->archive;
    const std::string owner =
        read.origin.name + " of comparison " + std::to_string(read.origin.comparison);
    const Result<std::string> bytes = read_stored_archive(read.origin.store, archive.sha256, owner);
    if (!bytes) {
        return failure(bytes.error() + ", and nothing was run");
    }
    std::vector<std::string> notes;
    const Result<std::string> file =
        stored_archive_file(archive.sha256, *bytes, cache_folder, notes);
    if (!file) {
        return failure("the kernel archive of " + stored_build_text(read.origin) +
                       " cannot be written out: " + file.error());
    }
    Program program;
    program.path = loaded.path;
    program.sha256 = loaded.sha256;
    program.build = loaded.build;
    program.measured_at = session.created;
    program.processor = session.environment.processor;
    RunnerBuild& runner = program.runner.emplace();
    runner.archive = archive;
    runner.archive.path = *file;
    program.stored = read.origin;
    return program;
}
