#include "control_characters.h"

#include <cstdio>

namespace {

std::string hex_escape(const char* format, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The length of the valid UTF-8 sequence at `at` (2 to 4), or 0.
std::size_t sequence_length(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
    }
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) {
            return 0;
        }
    }
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second >= 0xa0) ||
        (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second >= 0x90)) {
        return 0;
    }
    return length;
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
        } else if (const std::size_t length = sequence_length(text, at); length == 0) {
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
