/*
 * Collects the distinct strings of two ELF sections into a BuildRecord. A file that cannot be read
 * as ELF yields a record with only `problem` set, so callers check that before taking empty lists
 * to mean nothing was recorded.
 */
#include "build_record.h"

#include <algorithm>

#include "elf_file.h"
#include "text.h"

namespace {

// Larger sections than this are not read: the recorded strings take a few kilobytes.
constexpr std::uint64_t largest_section = std::uint64_t{1} << 24;

std::vector<std::string> distinct_strings(const std::string& data) {
    std::vector<std::string> strings;
    for (const std::string& piece : split(data, '\0')) {
        // Trimming comes before the comparison, so "a", "a " and "b" give "a" and "b", in order of
        // first appearance.
        const std::string text = without_trailing(piece, " \n");
        if (!text.empty() && std::find(strings.begin(), strings.end(), text) == strings.end()) {
            strings.push_back(text);
        }
    }
    return strings;
}

}  // namespace

BuildRecord read_build_record(const std::string& path) {
    BuildRecord record;
    const Result<ElfFile> elf = read_elf(path);
    if (!elf) {
        record.problem = elf.error();
        return record;
    }
    for (const ElfSection& section : elf->sections) {
        if (section.name != ".comment" && section.name != ".GCC.command.line") {
            continue;
        }
        // A section that yields no data is skipped: its list stays as it was and `problem` stays
        // empty.
        const std::optional<std::string> data = read_section(*elf, section, largest_section);
        if (data) {
            (section.name == ".comment" ? record.compiler : record.command_lines) =
                distinct_strings(*data);
        }
    }
    return record;
}
