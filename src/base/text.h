// Text helpers that reading, analysis and rendering share, each written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lower-case hexadecimal without prefix or padding: "1c".
std::string hex(std::uint64_t value);

// `text` without the white space (spaces, tabs, line feeds, carriage returns, vertical tabs and
// form feeds) at either end: a view into it.
std::string_view trimmed(std::string_view text);

// `text` without any of `characters` at its end.
std::string without_trailing(std::string text, std::string_view characters = " ");

bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);

// The pieces of `text` between the separators, the empty ones left out: the words of a line split
// at ' ', the strings of an ELF string section split at '\0'.
std::vector<std::string> split(std::string_view text, char separator);

// Takes the next line off `text` into `line` (without its line feed); false at its end or where
// no line feed closes the line, which a program cut off mid-line leaves.
bool next_line(std::string_view& text, std::string_view& line);

// The length of the well-formed UTF-8 sequence at `at` (1 for an ASCII byte), or 0 where there
// is none: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// U+FFFD in UTF-8: what takes the place of a byte that is not well-formed UTF-8.
constexpr const char* replacement_character = "\xEF\xBF\xBD";
