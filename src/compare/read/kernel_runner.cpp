#include "kernel_runner.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "child_process.h"
#include "elf_file.h"
#include "file_digest.h"
#include "kernel_archive.h"
#include "report_format.h"
#include "runner_objects.h"
#include "telling_lines.h"
#include "temporary_folder.h"
#include "text.h"

#if !defined(CCBENCH_RUNNER_CXX) || !defined(CCBENCH_RUNNER_AR) || !defined(CCBENCH_RUNNER_OBJCOPY)
#error "the toolchain that makes kernel runners must be named (CCBENCH_RUNNER_CXX, _AR, _OBJCOPY)"
#endif

namespace {

namespace fs = std::filesystem;

// Changes whenever what goes into a runner, or how, does: the cache's key includes it.
constexpr const char* runner_format = "ccbench-kernel-runner 2";
// Longest a tool may take: an archive's extraction or a link takes a fraction of a second.
constexpr double tool_time_limit = 120;
// A build's kernels are a few members; an archive of more is not one this project writes.
constexpr std::size_t most_members = 256;
// Lines of a tool's standard error kept for its message.
constexpr std::size_t kept_error_bytes = 1 << 16;
const std::string work_prefix = ".ccbench-runner.";

struct Toolchain {
    std::string compiler = CCBENCH_RUNNER_CXX;
    std::string ar = CCBENCH_RUNNER_AR;
    std::string objcopy = CCBENCH_RUNNER_OBJCOPY;
    std::string versions;  // each tool's first line of --version
};

std::string first_line_of(const std::string& text) {
    const std::size_t end = text.find('\n');
    return text.substr(0, end);
}

// The line of the standard error of `tool`, failed, that tells what went wrong: the first that
// names an undefined or repeated symbol or an error, from the words that name the problem on (a
// linker puts the object and section before them); else its telling line.
std::string failing_line(const std::string& err, const std::string& tool) {
    const std::vector<std::string> lines = split(err, '\n');
    for (const char* words :
         {"undefined reference", "multiple definition", "error", "cannot find"}) {
        for (const std::string& line : lines) {
            const std::size_t at = line.find(words);
            if (at != std::string::npos) {
                return quoted(std::string(trimmed(line.substr(at))));
            }
        }
    }
    return telling_line(err, tool);
}

// Runs a tool to its end: its standard output, or what went wrong in one clause (`briefly`: only
// its telling line, where it has one).
Result<std::string> run_tool(const std::vector<std::string>& argv, bool briefly = false) {
    const std::string name = fs::path(argv.front()).filename().string();
    Result<ChildProcess> process = start_process(argv, {"LC_ALL=C"});
    if (!process) {
        return failure(argv.front() + " cannot be run: " + process.error());
    }
    Result<ProcessResult> result = process->finish(tool_time_limit, kept_error_bytes);
    if (!result) {
        return failure(name + " cannot be waited for: " + result.error());
    }
    if (result->timed_out) {
        return failure(name + " did not finish within " +
                       std::to_string(static_cast<int>(tool_time_limit)) + " s");
    }
    if (result->signal != 0 || result->exit_status != 0) {
        const std::string said = failing_line(result->err, argv.front());
        if (briefly && result->signal == 0 && !said.empty()) {
            return failure(said);
        }
        return failure(name +
                       (result->signal != 0
                            ? " was ended by signal " + std::to_string(result->signal)
                            : " failed (status " + std::to_string(result->exit_status) + ")") +
                       (said.empty() ? "" : ": " + said));
    }
    return std::move(result->out);
}

Result<Toolchain> find_toolchain() {
    Toolchain tools;
    for (const std::string* tool : {&tools.compiler, &tools.ar, &tools.objcopy}) {
        if (access(tool->c_str(), X_OK) != 0) {
            return failure("the toolchain ccbench-compare was built with is not there: " + *tool +
                           ": " + std::strerror(errno));
        }
        Result<std::string> version = run_tool({*tool, "--version"});
        if (!version) {
            return failure(version.error());
        }
        tools.versions += *tool + " " + first_line_of(*version) + "\n";
    }
    return tools;
}

Status write_file(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        return failure(path + " cannot be written");
    }
    return {};
}

// A symbol name that a map of names (one "old new" pair a line) can carry as it is.
bool renamable(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool is_sanitizer_symbol(const std::string& name) {
    for (const char* prefix : {"__asan_", "__ubsan_", "__tsan_", "__msan_", "__sanitizer_"}) {
        if (starts_with(name, prefix)) {
            return true;
        }
    }
    return false;
}

// The names an object defines that a copy renames: global, weak and GNU unique symbols with a
// section (or common), and its local functions (a .cold part, a function of an unnamed
// namespace), so that the runner's symbols tell every copy's code apart. Refuses what cannot go
// into a runner: not an x86-64 relocatable ELF object, an LTO object, an instrumented one or one
// made for libc++. `what` names it in messages.
Result<std::set<std::string>> defined_names(const std::string& path, const std::string& what) {
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    file.read(magic, sizeof magic);
    if (std::memcmp(magic, "BC\xC0\xDE", 4) == 0 ||
        std::memcmp(magic, "\xDE\xC0\x17\x0B", 4) == 0) {
        return failure(what + " is LLVM bitcode (compiled with -flto), not machine code");
    }
    Result<ElfFile> elf = read_elf(path);
    if (!elf) {
        return failure(what + " is not an x86-64 ELF object: " + elf.error());
    }
    if (elf->type != ET_REL || elf->machine != EM_X86_64) {
        return failure(what + " is not an x86-64 relocatable ELF object");
    }
    for (const ElfSection& section : elf->sections) {
        if (starts_with(section.name, ".gnu.lto_") || starts_with(section.name, ".llvm.lto")) {
            return failure(what + " is an LTO object (compiled with -flto), not machine code");
        }
    }
    Result<std::vector<ElfSymbol>> symbols = read_symbols(*elf);
    if (!symbols) {
        return failure(what + ": " + symbols.error());
    }
    std::set<std::string> names;
    for (const ElfSymbol& symbol : *symbols) {
        const bool visible = symbol.binding == STB_GLOBAL || symbol.binding == STB_WEAK ||
                             symbol.binding == STB_GNU_UNIQUE;
        if (!visible) {
            // A local's name binds nothing: one that a map cannot carry is left as it is.
            if (symbol.binding == STB_LOCAL && symbol.type == STT_FUNC &&
                symbol.section != SHN_UNDEF && renamable(symbol.name)) {
                names.insert(symbol.name);
            }
            continue;
        }
        if (!renamable(symbol.name)) {
            return failure(what + " has a symbol named " + quoted(symbol.name) +
                           ", which cannot be renamed");
        }
        if (symbol.section == SHN_UNDEF) {
            if (starts_with(symbol.name, "_ZNSt3__1")) {
                return failure(what + " refers to libc++ (" + symbol.name +
                               "), another C++ run-time library than the runner's");
            }
            if (is_sanitizer_symbol(symbol.name)) {
                return failure(what + " is instrumented by a sanitizer (it calls " + symbol.name +
                               ")");
            }
            continue;
        }
        names.insert(symbol.name);
    }
    return names;
}

// A member name that extraction writes as a plain file of the folder and nothing else.
bool plain_member_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
                      c == '-' || c == '+';
           });
}

struct Build {
    std::string combined;         // the kernels and the copy entry as one relocatable object
    std::set<std::string> names;  // what a copy renames
};

// The archive's member names, once it is checked to be the very file found (its size, its
// digest) and to hold plain, distinct names, no more than any build's kernels have.
Result<std::vector<std::string>> checked_members(const Toolchain& tools,
                                                 const KernelArchive& archive) {
    struct stat status {};
    if (stat(archive.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return failure(archive.path + " is no longer a readable regular file");
    }
    if (static_cast<std::uint64_t>(status.st_size) > largest_kernel_archive) {
        return failure(archive.path + " is larger than any build's kernels");
    }
    Result<std::string> digest = sha256_of_file(archive.path);
    if (!digest) {
        return failure(digest.error());
    }
    if (*digest != archive.sha256) {
        return failure(archive.path + " changed since it was found (its SHA-256 is another)");
    }
    Result<std::string> listing = run_tool({tools.ar, "t", archive.path});
    if (!listing) {
        return failure(archive.path + " cannot be listed: " + listing.error());
    }
    std::vector<std::string> members = split(*listing, '\n');
    if (members.empty()) {
        return failure(archive.path + " holds no object");
    }
    if (members.size() > most_members) {
        return failure(archive.path + " holds more members than any build's kernels");
    }
    std::set<std::string> seen;
    for (const std::string& member : members) {
        if (!plain_member_name(member)) {
            return failure(archive.path + " has a member named " + quoted(member) +
                           ", not a plain file name");
        }
        if (!seen.insert(member).second) {
            return failure(archive.path + " has two members named " + member);
        }
    }
    return members;
}

// The archive's members extracted into `folder`, checked, then linked with the copy entry into
// one relocatable object.
Result<Build> prepare_build(const Toolchain& tools, const KernelArchive& archive,
                            const std::string& folder, const std::string& copy_entry,
                            const std::set<std::string>& entry_names) {
    const Result<std::vector<std::string>> checked = checked_members(tools, archive);
    if (!checked) {
        return failure(checked.error());
    }
    const std::vector<std::string>& members = *checked;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return failure(folder + " cannot be made: " + error.message());
    }
    Result<std::string> extracted = run_tool({tools.ar, "x", "--output=" + folder, archive.path});
    if (!extracted) {
        return failure(archive.path + " cannot be extracted: " + extracted.error());
    }
    Build build;
    std::vector<std::string> command = {tools.compiler, "-r", "-nostdlib", "-o",
                                        folder + "/combined.o"};
    for (const std::string& member : members) {
        const std::string path = folder + "/" + member;
        Result<std::set<std::string>> names =
            defined_names(path, archive.path + "'s member " + member);
        if (!names) {
            return failure(names.error());
        }
        build.names.insert(names->begin(), names->end());
        command.push_back(path);
    }
    build.names.insert(entry_names.begin(), entry_names.end());
    command.push_back(copy_entry);
    Result<std::string> combined = run_tool(command);
    if (!combined) {
        return failure(archive.path + "'s objects do not combine: " + combined.error());
    }
    build.combined = folder + "/combined.o";
    return build;
}

// The padding before a copy: a fresh page of the text, then `offset` bytes of int3 (never run).
std::string padding_source(const std::string& prefix, std::uint64_t offset) {
    std::string text = "\t.text\n\t.balign 4096\n" + prefix + "padding:\n";
    if (offset > 0) {
        text += "\t.skip " + std::to_string(offset) + ", 0xcc\n";
    }
    return text + "\t.section .note.GNU-stack,\"\",@progbits\n";
}

// The driver's table of the copies, in the runner's copy order.
std::string table_source(const std::vector<std::string>& prefixes) {
    std::string text =
        "\t.section .data.rel.ro,\"aw\"\n\t.balign 8\n\t.globl ccbench_runner_copies\n"
        "ccbench_runner_copies:\n";
    for (const std::string& prefix : prefixes) {
        text += "\t.quad " + prefix + "ccbench_copy_entry\n";
    }
    text += "\t.globl ccbench_runner_copy_count\nccbench_runner_copy_count:\n\t.quad " +
            std::to_string(prefixes.size()) + "\n\t.section .note.GNU-stack,\"\",@progbits\n";
    return text;
}

Status assemble(const Toolchain& tools, const std::string& source_path, const std::string& text) {
    const Status written = write_file(source_path, text);
    if (!written) {
        return written;
    }
    Result<std::string> assembled =
        run_tool({tools.compiler, "-c", "-x", "assembler", source_path, "-o", source_path + ".o"});
    if (!assembled) {
        return failure("the runner's padding or table does not assemble: " + assembled.error());
    }
    return {};
}

// Where every copy's functions landed in the linked runner, from its symbol table.
Status locate_copies(const std::string& path, std::vector<RunnerCopy>& copies) {
    Result<ElfFile> elf = read_elf(path);
    if (!elf) {
        return failure(path + ": " + elf.error());
    }
    Result<std::vector<ElfSymbol>> symbols = read_symbols(*elf);
    if (!symbols) {
        return failure(path + ": " + symbols.error());
    }
    std::map<std::string, const ElfSymbol*> by_name;
    for (const ElfSymbol& symbol : *symbols) {
        if (symbol.section != SHN_UNDEF) {
            by_name.emplace(symbol.name, &symbol);
        }
    }
    for (RunnerCopy& copy : copies) {
        const std::string prefix = copy_prefix(copy.build, copy.copy);
        if (by_name.count(prefix + "ccbench_copy_entry") == 0) {
            return failure(path + " lacks the entry of copy " + std::to_string(copy.copy) +
                           " of build " + std::to_string(copy.build));
        }
        copy.functions.clear();
        // Where its code starts: its first function of global scope (a .cold part and the copy
        // entry's own functions are local, and may lie apart).
        std::uint64_t first_global = UINT64_MAX;
        for (auto it = by_name.lower_bound(prefix);
             it != by_name.end() && starts_with(it->first, prefix); ++it) {
            if (it->second->type == STT_FUNC) {
                copy.functions.push_back(
                    {it->first.substr(prefix.size()), it->second->value, it->second->size});
                if (it->second->binding != STB_LOCAL) {
                    first_global = std::min(first_global, it->second->value);
                }
            }
        }
        if (first_global == UINT64_MAX) {
            return failure(path + " holds no kernel function of copy " + std::to_string(copy.copy) +
                           " of build " + std::to_string(copy.build));
        }
        std::sort(copy.functions.begin(), copy.functions.end(),
                  [](const RunnerFunction& a, const RunnerFunction& b) {
                      return a.address < b.address;
                  });
        copy.address = first_global;
    }
    return {};
}

Status describe_runner(KernelRunner& runner) {
    const Status located = locate_copies(runner.path, runner.copies);
    if (!located) {
        return located;
    }
    Result<std::string> digest = sha256_of_file(runner.path);
    if (!digest) {
        return failure(digest.error());
    }
    runner.sha256 = std::move(*digest);
    std::error_code error;
    runner.size = fs::file_size(runner.path, error);
    return {};
}

// A folder of this user's that no one else can write: runners are executed from it. Made (with
// its parents) when missing; otherwise why it cannot serve.
Status private_folder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return failure(folder + " cannot be made: " + error.message());
    }
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0) {
        return failure(folder + " cannot be read: " + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != getuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return failure(folder + " is not a folder of this user's that only this user can write");
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return failure(folder + " cannot be written: " + std::strerror(errno));
    }
    return {};
}

// The folder that keeps runners: the cache's, or one of this user's in $TMPDIR where that one
// cannot be used (with a note why).
Result<std::string> runner_folder(const std::string& cache_folder,
                                  std::vector<std::string>& notes) {
    std::string problem =
        "no cache folder is named (CCBENCH_COMPARE_CACHE, XDG_CACHE_HOME and HOME are unset)";
    if (!cache_folder.empty()) {
        const std::string folder = cache_folder + "/kernel-runners";
        const Status usable = private_folder(folder);
        if (usable) {
            return folder;
        }
        problem = usable.error();
    }
    // Made private at each level: another user of $TMPDIR must not be able to place a runner in it.
    const std::string own = temporary_parent() + "/ccbench-compare-" + std::to_string(getuid());
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        return failure("no folder for the kernel runner: " + own + ": " + std::strerror(errno));
    }
    const std::string fallback = own + "/kernel-runners";
    Status usable = private_folder(own);
    if (usable) {
        usable = private_folder(fallback);
    }
    if (!usable) {
        return failure("no folder for the kernel runner: " + problem + ", and " + usable.error());
    }
    notes.push_back("the kernel runner is kept in " + fallback + ", since " + problem);
    return fallback;
}

Result<std::string> cache_key(const RunnerObjects& objects, const Toolchain& tools,
                              const std::vector<KernelArchive>& archives,
                              std::size_t copies_per_build,
                              const std::vector<std::uint64_t>& offsets) {
    std::string text = std::string(runner_format) + "\n" + tools.versions;
    for (const std::string* object : {&objects.copy_entry, &objects.driver}) {
        Result<std::string> digest = sha256_of_text(*object);
        if (!digest) {
            return failure(digest.error());
        }
        text += "object " + *digest + "\n";
    }
    for (const KernelArchive& archive : archives) {
        text += "archive " + archive.sha256 + "\n";
    }
    text += "copies " + std::to_string(copies_per_build) + "\noffsets";
    for (const std::uint64_t offset : offsets) {
        text += " " + std::to_string(offset);
    }
    return sha256_of_text(text + "\n");
}

// One copy of a build: its kernels renamed under the copy's prefix and its padding assembled in
// `work`, both added to the `link` in that order.
Status make_copy(const Toolchain& tools, const KernelArchive& archive, const Build& build,
                 const RunnerCopy& copy, const std::string& work, std::vector<std::string>& link) {
    const std::string prefix = copy_prefix(copy.build, copy.copy);
    const std::string base = work + "/" + prefix;
    std::string map;
    for (const std::string& name : build.names) {
        map += name + " " + prefix + name + "\n";
    }
    const Status written = write_file(base + "map.txt", map);
    if (!written) {
        return written;
    }
    Result<std::string> renamed = run_tool(
        {tools.objcopy, "--redefine-syms=" + base + "map.txt", build.combined, base + "kernels.o"});
    if (!renamed) {
        return failure(archive.path + "'s kernels cannot be renamed: " + renamed.error());
    }
    const Status padded = assemble(tools, base + "padding.s", padding_source(prefix, copy.offset));
    if (!padded) {
        return padded;
    }
    link.push_back(base + "padding.s.o");
    link.push_back(base + "kernels.o");
    return {};
}

// Links a new runner at `work`/runner.
Status link_runner(const RunnerObjects& objects, const Toolchain& tools,
                   const std::vector<KernelArchive>& archives,
                   const std::vector<RunnerCopy>& copies, const std::string& work) {
    const std::string entry_path = work + "/copy_entry.o";
    const std::string driver_path = work + "/driver.o";
    Status written = write_file(entry_path, objects.copy_entry);
    if (written) {
        written = write_file(driver_path, objects.driver);
    }
    if (!written) {
        return written;
    }
    Result<std::set<std::string>> entry_names = defined_names(entry_path, "the copy entry");
    if (!entry_names) {
        return failure(entry_names.error());
    }
    if (entry_names->count("ccbench_copy_entry") == 0) {
        return failure("the copy entry does not define ccbench_copy_entry");
    }
    std::vector<Build> builds;
    for (std::size_t index = 0; index < archives.size(); ++index) {
        Result<Build> build =
            prepare_build(tools, archives[index], work + "/build" + std::to_string(index),
                          entry_path, *entry_names);
        if (!build) {
            return failure(build.error());
        }
        builds.push_back(std::move(*build));
    }
    std::vector<std::string> prefixes;
    for (const RunnerCopy& copy : copies) {
        prefixes.push_back(copy_prefix(copy.build, copy.copy));
    }
    const std::string table = work + "/table.s";
    const Status table_made = assemble(tools, table, table_source(prefixes));
    if (!table_made) {
        return table_made;
    }
    std::vector<std::string> link = {tools.compiler,   "-no-pie",   "-o",
                                     work + "/runner", driver_path, table + ".o"};
    // The copies in the link interleaved by build (copy 0 of every build, then copy 1, ...), so
    // that no build's copies all lie below another's.
    const std::size_t per_build = copies.size() / archives.size();
    for (std::size_t slot = 0; slot < per_build; ++slot) {
        for (std::size_t build = 0; build < archives.size(); ++build) {
            const Status made = make_copy(tools, archives[build], builds[build],
                                          copies[build * per_build + slot], work, link);
            if (!made) {
                return made;
            }
        }
    }
    Result<std::string> linked = run_tool(link, true);
    if (!linked) {
        return failure("the kernel runner does not link: " + linked.error());
    }
    return {};
}

// Whether the cache holds `runner` at its path whole: the archives' digests were checked when
// they were found, so a runner from them is the one the key names, unless the entry was damaged;
// a damaged entry is removed, with a note, to be made again.
bool taken_from_cache(KernelRunner& runner) {
    struct stat status {};
    if (lstat(runner.path.c_str(), &status) != 0) {
        return false;
    }
    if (S_ISREG(status.st_mode)) {
        const Status described = describe_runner(runner);
        if (described) {
            runner.from_cache = true;
            return true;
        }
        runner.notes.push_back("the cache entry " + runner.path + " cannot be used (" +
                               described.error() + "), so it was made again");
    } else {
        runner.notes.push_back("the cache entry " + runner.path +
                               " is not a regular file, so it was made again");
    }
    std::error_code error;
    fs::remove_all(runner.path, error);
    return false;
}

}  // namespace

Result<std::string> stored_archive_file(const std::string& sha256, const std::string& bytes,
                                        const std::string& cache_folder,
                                        std::vector<std::string>& notes) {
    const Result<std::string> digest = sha256_of_text(bytes);
    if (!digest) {
        return failure(digest.error());
    }
    if (sha256.size() != 64 || *digest != sha256) {
        return failure("a kernel archive is not the one its digest names");
    }
    const Result<std::string> folder = runner_folder(cache_folder, notes);
    if (!folder) {
        return failure(folder.error());
    }
    const std::string path = *folder + "/stored-" + sha256 + "-kernels.a";
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0) {
        const Result<std::string> kept =
            S_ISREG(status.st_mode) ? sha256_of_file(path) : failure("not a regular file");
        if (kept && *kept == sha256) {
            return path;
        }
    }
    // Written whole under another name, then renamed: a reader finds the whole archive or none.
    TemporaryFolder work;
    const Status made = work.make(*folder, work_prefix);
    if (!made) {
        return failure("no folder to write a stored kernel archive in: " + made.error());
    }
    const std::string written_path = work.path() + "/kernels.a";
    const Status written = write_file(written_path, bytes);
    if (!written) {
        return failure(written.error());
    }
    if (rename(written_path.c_str(), path.c_str()) != 0) {
        return failure("the stored kernel archive cannot be kept as " + path + ": " +
                       std::strerror(errno));
    }
    return path;
}

RunnerObjects embedded_runner_objects() {
    return {std::string(reinterpret_cast<const char*>(runner_copy_entry_object),
                        runner_copy_entry_object_size),
            std::string(reinterpret_cast<const char*>(runner_driver_object),
                        runner_driver_object_size)};
}

std::vector<std::uint64_t> draw_copy_offsets(std::size_t builds, std::size_t copies_per_build,
                                             std::uint64_t seed) {
    // mt19937_64's sequence is fixed by the standard, so a seed means the same offsets anywhere.
    std::mt19937_64 generator(seed);
    std::vector<std::uint64_t> offsets;
    for (std::size_t index = 0; index < builds * copies_per_build; ++index) {
        offsets.push_back((generator() % 256) * 16);
    }
    return offsets;
}

Result<KernelRunner> make_kernel_runner(const std::vector<KernelArchive>& archives,
                                        std::size_t copies_per_build, std::uint64_t seed,
                                        const std::string& cache_folder) {
    return make_kernel_runner(embedded_runner_objects(), archives, copies_per_build, seed,
                              cache_folder);
}

Result<KernelRunner> make_kernel_runner(const RunnerObjects& objects,
                                        const std::vector<KernelArchive>& archives,
                                        std::size_t copies_per_build, std::uint64_t seed,
                                        const std::string& cache_folder) {
    const double started = monotonic_seconds();
    if (archives.empty()) {
        return failure("no build's kernels were given");
    }
    if (copies_per_build == 0 || copies_per_build > most_copies_per_build ||
        archives.size() * copies_per_build > most_runner_copies) {
        return failure("a kernel runner holds 1 to " + std::to_string(most_copies_per_build) +
                       " copies of a build and " + std::to_string(most_runner_copies) + " in all");
    }
    Result<Toolchain> tools = find_toolchain();
    if (!tools) {
        return failure(tools.error());
    }
    KernelRunner runner;
    const std::vector<std::uint64_t> offsets =
        draw_copy_offsets(archives.size(), copies_per_build, seed);
    for (std::size_t build = 0; build < archives.size(); ++build) {
        runner.archives.push_back(archives[build].path);
        for (std::size_t copy = 0; copy < copies_per_build; ++copy) {
            runner.copies.push_back(
                RunnerCopy{build, copy, offsets[build * copies_per_build + copy], 0, {}});
        }
    }
    Result<std::string> key = cache_key(objects, *tools, archives, copies_per_build, offsets);
    if (!key) {
        return failure(key.error());
    }
    // The copy entry's length first, so that no other pair of objects gives the same text.
    Result<std::string> objects_digest = sha256_of_text(std::to_string(objects.copy_entry.size()) +
                                                        "\n" + objects.copy_entry + objects.driver);
    if (!objects_digest) {
        return failure(objects_digest.error());
    }
    runner.objects_sha256 = std::move(*objects_digest);
    const Result<std::string> folder = runner_folder(cache_folder, runner.notes);
    if (!folder) {
        return failure(folder.error());
    }
    runner.path = *folder + "/runner-" + *key;
    if (taken_from_cache(runner)) {
        runner.make_seconds = monotonic_seconds() - started;
        return runner;
    }
    remove_stale_folders(*folder, work_prefix);
    TemporaryFolder work;
    const Status made = work.make(*folder, work_prefix);
    if (!made) {
        return failure("no folder to make the kernel runner in: " + made.error());
    }
    const Status linked = link_runner(objects, *tools, archives, runner.copies, work.path());
    if (!linked) {
        return failure(linked.error());
    }
    // Renamed into place whole: a reader finds the whole runner or none.
    const std::string made_path = work.path() + "/runner";
    if (rename(made_path.c_str(), runner.path.c_str()) != 0) {
        return failure("the kernel runner cannot be kept as " + runner.path + ": " +
                       std::strerror(errno));
    }
    const Status described = describe_runner(runner);
    if (!described) {
        return failure(described.error());
    }
    runner.make_seconds = monotonic_seconds() - started;
    return runner;
}
