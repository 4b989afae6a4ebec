/*
 * Builds JSON text by appending to one string, with a stack of open levels that decides the
 * separators and line breaks. Keys and values go through value_start before they write anything,
 * so commas and indentation are settled in one place. A key sets a flag that makes the value after
 * it continue the same line. Calls must come in order: one value after each key, and one end for
 * each begin, as closing takes the innermost level off the stack.
 */
#include "json_writer.h"

#include <cmath>
#include <cstdio>

#include "text.h"

namespace {

void append_escaped(std::string& out, std::string_view text) {
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8_sequence_length(text, at);
        if (length == 0) {
            // Only one byte is passed over, so a well-formed sequence right after a broken one is
            // still copied whole.
            out += replacement_character;
            ++at;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(at, length));
        } else if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += static_cast<char>(byte);
        }
        at += length;
    }
    out += '"';
}

}  // namespace

std::string json_number(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    // Whole numbers below 1e15 keep all their digits: 12345678901 is written as it stands, where
    // %.10g would give 1.23456789e+10.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        std::snprintf(text, sizeof text, "%.10g", value);
    }
    return text;
}

void JsonWriter::newline() { text_ += "\n" + std::string(2 * levels_.size(), ' '); }

void JsonWriter::value_start() {
    // The key has already written the separator and indentation, so its value must add neither.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) {
        return;
    }
    Level& level = levels_.back();
    if (!level.empty) {
        text_ += level.inline_members ? ", " : ",";
    }
    if (!level.inline_members) {
        newline();
    }
    level.empty = false;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    value_start();
    append_escaped(text_, name);
    text_ += ": ";
    after_key_ = true;
    return *this;
}

void JsonWriter::open(char bracket, bool inline_members) {
    // This has to run before the push: the bracket is a member of the level around it, not of the
    // one it opens.
    value_start();
    text_ += bracket;
    const bool within_inline = !levels_.empty() && levels_.back().inline_members;
    levels_.push_back({inline_members || within_inline, true});
}

void JsonWriter::close(char bracket) {
    const Level level = levels_.back();
    // The level is dropped before the line break, so the bracket lines up with its parent's
    // members: with two levels open, members stand at four spaces and the closing bracket at two.
    levels_.pop_back();
    if (!level.empty && !level.inline_members) {
        newline();
    }
    text_ += bracket;
}

void JsonWriter::string(std::string_view text) {
    value_start();
    append_escaped(text_, text);
}

void JsonWriter::number(double value) {
    value_start();
    text_ += json_number(value);
}

void JsonWriter::integer(std::uint64_t value) {
    value_start();
    text_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
    value_start();
    text_ += value ? "true" : "false";
}

void JsonWriter::null() {
    value_start();
    text_ += "null";
}

void JsonWriter::optional_number(const std::optional<double>& value) {
    if (value) {
        number(*value);
    } else {
        null();
    }
}

void JsonWriter::optional_string(std::string_view text) {
    if (text.empty()) {
        null();
    } else {
        string(text);
    }
}

void JsonWriter::strings(const std::vector<std::string>& values) {
    begin_array(true);
    for (const std::string& value : values) {
        string(value);
    }
    end_array();
}
