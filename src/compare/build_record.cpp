/*
 * Recovers how an ELF executable was built from strings recorded in its sections, and reduces
 * recorded command lines to the options they share. read_build_record checks the file header,
 * loads the section headers and the table of section names, and then picks out two sections by
 * name; a failure before that last step is put in the record's problem and ends the reading. Its
 * reads go through read_at, which checks the range against the file's size first. common_flags is
 * a separate step that works on command lines of the kind such a record holds.
 */
#include "build_record.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Larger sections than this are not read: the recorded strings take a few kilobytes.
constexpr std::uint64_t largest_section = std::uint64_t{1} << 24;

bool read_at(std::ifstream& file, std::uint64_t file_size, std::uint64_t offset, std::uint64_t size,
             void* into) {
    // Compares by subtraction because offset + size, both taken from the file, could wrap around.
    // In a file of 100 bytes, offset 90 with size 20 fails since 20 > 10. The offset has to be
    // tested first, or file_size - offset would itself wrap.
    if (offset > file_size || size > file_size - offset) {
        return false;
    }
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(into), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

// Splits at NUL bytes and keeps the first occurrence of each string, in order. Trailing newlines
// and spaces go before the comparison, so "a", "a " and "b" give "a" and "b", and strings left
// empty are dropped.
std::vector<std::string> distinct_strings(const std::string& data) {
    std::vector<std::string> strings;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\0', start);
        // The last string may lack its terminator; it then runs to the end of the data.
        if (end == std::string::npos) {
            end = data.size();
        }
        std::string text = data.substr(start, end - start);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        if (!text.empty() && std::find(strings.begin(), strings.end(), text) == strings.end()) {
            strings.push_back(text);
        }
        start = end + 1;
    }
    return strings;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
        const std::size_t end = line.find(' ', start);
        result.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // After the last word this is npos, from which find_first_not_of finds nothing, and the
        // loop ends.
        start = end;
    }
    return result;
}

bool one_of(const std::string& word, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return word == name; });
}

// One line's options, each with its value joined when it came as a separate word ("-D X" reads
// "-DX"), without the parts that name this one file.
std::vector<std::string> code_options(const std::string& line) {
    const std::vector<std::string> all = words(line);
    std::vector<std::string> options;
    std::size_t i = 0;
    // The compiler: a path (clang) or a producer such as "GNU C++17 12.2.0" (gcc).
    while (i < all.size() && all[i][0] != '-') {
        ++i;
    }
    for (; i < all.size(); ++i) {
        const std::string& word = all[i];
        const bool has_value = i + 1 < all.size();
        if (one_of(word, {"-o", "-MT", "-MF", "-MQ", "-I", "-isystem", "-iquote"}) && has_value) {
            // Skips the value too, or a path such as the one after "-I" would be looked at as a
            // word of its own.
            ++i;
        } else if (one_of(word, {"-D", "-U"}) && has_value) {
            options.push_back(word + all[i + 1]);
            ++i;
        } else if (word[0] != '-' || one_of(word, {"-c", "-MD", "-MMD"}) ||
                   word.compare(0, 2, "-I") == 0 || word.compare(0, 3, "-MF") == 0 ||
                   word.compare(0, 3, "-MT") == 0) {
            // a source file, or a per-file option written in one word
        } else if ((word.compare(0, 2, "-W") == 0 && word.compare(0, 4, "-Wa,") != 0 &&
                    word.compare(0, 4, "-Wp,") != 0) ||
                   word.compare(0, 9, "-frecord-") == 0) {
            // warnings and the recording itself: they leave the generated code alone
        } else {
            // Whatever is not excluded above is kept as written, such as "-O2". That includes
            // "-Wa," and "-Wp,", which hand options to the assembler and the preprocessor and so
            // can affect the code although they begin like warnings.
            options.push_back(word);
        }
    }
    return options;
}

}  // namespace

BuildRecord read_build_record(const std::string& path) {
    BuildRecord record;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        record.problem = "cannot be opened";
        return record;
    }
    // The file was opened at its end, so the position is its size.
    const auto file_size = static_cast<std::uint64_t>(file.tellg());
    Elf64_Ehdr header{};
    // A file shorter than an ELF header fails in read_at and gets the same message as one with the
    // wrong magic bytes.
    if (!read_at(file, file_size, 0, sizeof header, &header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        record.problem = "not an ELF file";
        return record;
    }
    // The headers are read straight into the Elf64 structures without conversion, so class, byte
    // order and entry size must match these before any other field is used.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        record.problem = "not a 64-bit little-endian ELF file";
        return record;
    }
    std::uint64_t count = header.e_shnum;
    std::uint64_t names_index = header.e_shstrndx;
    Elf64_Shdr first{};
    if (header.e_shoff != 0 && (count == 0 || names_index == SHN_XINDEX)) {
        // Many sections: the real count and index live in the first section header.
        if (!read_at(file, file_size, header.e_shoff, sizeof first, &first)) {
            record.problem = "its section headers lie outside the file";
            return record;
        }
        // Each value is replaced only if its own field is marked as too small. With 70000 sections
        // e_shnum is 0 and sh_size holds 70000.
        count = count == 0 ? first.sh_size : count;
        names_index = names_index == SHN_XINDEX ? first.sh_link : names_index;
    }
    // Bounds the count before memory is allocated for it: with headers of 64 bytes, a file of 6400
    // bytes can hold at most 100. The bound also keeps the multiplication below from overflowing,
    // and the check on names_index keeps the lookup of the name section within the vector.
    if (count == 0 || count > file_size / sizeof(Elf64_Shdr) || names_index >= count) {
        record.problem = "it has no readable section headers";
        return record;
    }
    std::vector<Elf64_Shdr> sections(count);
    if (!read_at(file, file_size, header.e_shoff, count * sizeof(Elf64_Shdr), sections.data())) {
        record.problem = "its section headers lie outside the file";
        return record;
    }
    auto contents = [&](const Elf64_Shdr& section, std::string& data) {
        // A NOBITS section takes up no bytes in the file whatever size it states. The size limit
        // is tested before the buffer is allocated.
        if (section.sh_type == SHT_NOBITS || section.sh_size > largest_section) {
            return false;
        }
        data.assign(section.sh_size, '\0');
        return read_at(file, file_size, section.sh_offset, section.sh_size, data.data());
    };
    std::string names;
    if (!contents(sections[names_index], names)) {
        record.problem = "its section names cannot be read";
        return record;
    }
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= names.size()) {
            continue;
        }
        // The offset was checked just above, and the string's own terminator ends the name even if
        // the table's last entry has none.
        const std::string name = names.c_str() + section.sh_name;
        std::string data;
        // A section that is absent or cannot be read leaves its list empty and sets no problem.
        if (name == ".comment" && contents(section, data)) {
            record.compiler = distinct_strings(data);
        } else if (name == ".GCC.command.line" && contents(section, data)) {
            record.command_lines = distinct_strings(data);
        }
    }
    return record;
}

// Intersects the lines' options, in the order of the first line and each once. "-O2 -g -DX" and
// "-g -O2" give "-O2 -g". An option missing from a single line is left out, and no lines give an
// empty string, which also keeps front() from being called on an empty list.
std::string common_flags(const std::vector<std::string>& command_lines) {
    if (command_lines.empty()) {
        return "";
    }
    std::vector<std::vector<std::string>> options;
    for (const std::string& line : command_lines) {
        options.push_back(code_options(line));
    }
    std::string result;
    std::vector<std::string> taken;
    for (const std::string& option : options.front()) {
        const bool everywhere = std::all_of(options.begin(), options.end(), [&](const auto& other) {
            return std::find(other.begin(), other.end(), option) != other.end();
        });
        if (everywhere && std::find(taken.begin(), taken.end(), option) == taken.end()) {
            taken.push_back(option);
            result += (result.empty() ? "" : " ") + option;
        }
    }
    return result;
}
