/*
 * Copies the text a byte or a UTF-8 sequence at a time and puts a visible escape in place of
 * whatever a terminal could act on. utf8_sequence_length decides how far each step beyond ASCII
 * goes.
 */
#include "control_characters.h"

#include <cstdio>

#include "text.h"

namespace {

std::string hex_escape(const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string escape_control_characters(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7f) {
            result += text[at++];
        } else if (byte == '\n' || byte == '\r' || byte == '\t' || byte == 0x1b) {
            result += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : byte == '\t' ? "\\t" : "\\e";
            ++at;
        } else if (byte < 0x80) {
            result += hex_escape("\\x%02x", byte);
            ++at;
        } else if (const std::size_t length = utf8_sequence_length(text, at); length == 0) {
            result += hex_escape("\\x%02x", byte);
            ++at;
        } else if (byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) {
            result += hex_escape("\\u%04x", static_cast<unsigned char>(text[at + 1]));
            at += 2;
        } else {
            result += text.substr(at, length);
            at += length;
        }
    }
    return result;
}
