#include "elf_file.h"

#include <elf.h>

#include <cstring>
#include <fstream>

namespace {

constexpr const char* damaged_symbols =
    "the file is damaged: its symbol table lies outside the file";

// A symbol table of more symbols than this is not read: an executable of this project has a few
// hundred, the largest programs some hundred thousand.
constexpr std::uint64_t largest_symbol_table = std::uint64_t{1} << 28;

// The size is compared with what remains after the offset, because offset + size could wrap
// around. In a file of 100 bytes, offset 90 with size 20 fails as 20 > 10, and an offset above 100
// fails before the subtraction could go below zero.
bool read_at(const ElfFile& elf, std::uint64_t offset, std::uint64_t size, void* into) {
    if (offset > elf.file_size || size > elf.file_size - offset) {
        return false;
    }
    std::ifstream file(elf.path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(into), static_cast<std::streamsize>(size));
    // A short read sets the stream's fail state, so true means that all `size` bytes arrived, even
    // if the file shrank after its length was taken.
    return static_cast<bool>(file);
}

// The sections of the headers, with their names.
Status read_sections(const std::vector<Elf64_Shdr>& headers, std::uint64_t names_index,
                     ElfFile& elf) {
    // Two passes are needed: the name table is itself one of these sections, so it can be read
    // only once their offsets and sizes are filled in. `names_index` must be below the number of
    // headers, which read_elf checks before the call.
    for (const Elf64_Shdr& each : headers) {
        ElfSection section;
        section.type = each.sh_type;
        section.flags = each.sh_flags;
        section.address = each.sh_addr;
        section.offset = each.sh_offset;
        section.size = each.sh_size;
        section.link = each.sh_link;
        elf.sections.push_back(section);
    }
    // Section names take a few hundred bytes; a larger table is a damaged file.
    const std::optional<std::string> names =
        read_section(elf, elf.sections[names_index], std::uint64_t{1} << 24);
    if (!names) {
        return failure("its section names cannot be read");
    }
    for (std::size_t i = 0; i < elf.sections.size(); ++i) {
        // sh_name is a byte offset into the name table, and the name runs from there to the next
        // null. An offset past the table leaves the name empty instead of failing the file.
        if (headers[i].sh_name < names->size()) {
            elf.sections[i].name = names->c_str() + headers[i].sh_name;
        }
    }
    return {};
}

}  // namespace

Result<ElfFile> read_elf(const std::string& path) {
    ElfFile elf;
    elf.path = path;
    // Opened at its end, so that the position reported below is the file's size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return failure("cannot be opened");
    }
    elf.file_size = static_cast<std::uint64_t>(file.tellg());
    file.close();
    Elf64_Ehdr header{};
    // A file shorter than the header, an empty one included, also ends here.
    if (!read_at(elf, 0, sizeof header, &header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return failure("not an ELF file");
    }
    // The bytes are copied straight into the structures of <elf.h>, so class, byte order and entry
    // size have to match them.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        return failure("not a 64-bit little-endian ELF file");
    }
    elf.type = header.e_type;
    elf.machine = header.e_machine;
    std::uint64_t count = header.e_shnum;
    std::uint64_t names_index = header.e_shstrndx;
    Elf64_Shdr first{};
    if (header.e_shoff != 0 && (count == 0 || names_index == SHN_XINDEX)) {
        // Many sections: the real count and index live in the first section header.
        if (!read_at(elf, header.e_shoff, sizeof first, &first)) {
            return failure("its section headers lie outside the file");
        }
        // Each value is replaced only where the header holds its escape value: a count of 0 with
        // an sh_size of 70000 gives 70000 sections, while an ordinary names index is kept.
        count = count == 0 ? first.sh_size : count;
        names_index = names_index == SHN_XINDEX ? first.sh_link : names_index;
    }
    // Bounds the count before the allocation: a section header takes 64 bytes, so a file of 6400
    // bytes can have at most 100. This also keeps the multiplication below from overflowing and
    // the names index inside the table.
    if (count == 0 || count > elf.file_size / sizeof(Elf64_Shdr) || names_index >= count) {
        return failure("it has no readable section headers");
    }
    std::vector<Elf64_Shdr> headers(count);
    if (!read_at(elf, header.e_shoff, count * sizeof(Elf64_Shdr), headers.data())) {
        return failure("its section headers lie outside the file");
    }
    const Status named = read_sections(headers, names_index, elf);
    if (!named) {
        return failure(named.error());
    }
    return elf;
}

bool lies_in_file(const ElfFile& file, const ElfSection& section) {
    return section.offset <= file.file_size && section.size <= file.file_size - section.offset;
}

// An empty section within the file gives an empty string, not nullopt, so callers must test the
// optional and not the text.
std::optional<std::string> read_section(const ElfFile& file, const ElfSection& section,
                                        std::uint64_t limit) {
    // Checked before the allocation: a damaged header can claim any size.
    if (section.type == SHT_NOBITS || section.size > limit || !lies_in_file(file, section)) {
        return std::nullopt;
    }
    std::string data(section.size, '\0');
    if (!read_at(file, section.offset, section.size, data.data())) {
        return std::nullopt;
    }
    return data;
}

Result<std::vector<ElfSymbol>> read_symbols(const ElfFile& file) {
    for (const ElfSection& table : file.sections) {
        if (table.type != SHT_SYMTAB) {
            continue;
        }
        if (table.link >= file.sections.size()) {
            return failure(damaged_symbols);
        }
        const std::optional<std::string> entries = read_section(file, table, largest_symbol_table);
        const std::optional<std::string> names =
            read_section(file, file.sections[table.link], largest_symbol_table);
        if (!entries || !names) {
            return failure(damaged_symbols);
        }
        std::vector<ElfSymbol> symbols;
        for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= entries->size();
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym entry{};
            std::memcpy(&entry, entries->data() + at, sizeof entry);
            ElfSymbol symbol;
            if (entry.st_name < names->size()) {
                symbol.name = names->c_str() + entry.st_name;
            }
            symbol.value = entry.st_value;
            symbol.size = entry.st_size;
            symbol.type = static_cast<unsigned char>(ELF64_ST_TYPE(entry.st_info));
            symbol.binding = static_cast<unsigned char>(ELF64_ST_BIND(entry.st_info));
            symbol.section = entry.st_shndx;
            symbols.push_back(std::move(symbol));
        }
        return symbols;
    }
    return failure(
        "it has no symbol table (it was stripped), so its functions cannot be told "
        "apart; compare builds that keep their symbols");
}
