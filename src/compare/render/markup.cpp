/*
 * Makes outside text and numbers fit for SVG and HTML. xml_text walks the bytes once, copying,
 * escaping or replacing each character, and svg_length shortens a formatted number.
 */
#include "markup.h"

#include <cstdio>

#include "text.h"

namespace {

// The length of the XML character at `at`, or 0 where there is none: well-formed UTF-8, and not
// U+FFFE or U+FFFF, which XML does not allow either.
std::size_t character_length(const std::string& text, std::size_t at) {
    const std::size_t length = utf8_sequence_length(text, at);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF, the last two sequences with this prefix.
    // U+FFFD, EF BF BD, still passes.
    if (length == 3 && byte(at) == 0xEF && byte(at + 1) == 0xBF && byte(at + 2) >= 0xBE) {
        return 0;
    }
    return length;
}

}  // namespace

std::string xml_text(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const std::size_t length = character_length(text, at);
            if (length == 0) {
                result += replacement_character;
                // Reading resumes at the next byte, so the three bytes of U+FFFE become three
                // replacement characters.
                ++at;
            } else {
                result.append(text, at, length);
                at += length;
            }
            continue;
        }
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            case '"': result += "&quot;"; break;
            case '\'': result += "&#39;"; break;
            case '\t':
            case '\n':
            case '\r': result += static_cast<char>(c); break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    result += replacement_character;
                } else {
                    result += static_cast<char>(c);
                }
        }
        ++at;
    }
    return result;
}

std::string svg_length(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string result = text;
    // The ending is cut after rounding: 12.04 prints as "12.0" and becomes "12", while -0.04 goes
    // through "-0.0" and "-0" to "0".
    if (result.size() > 2 && result.compare(result.size() - 2, 2, ".0") == 0) {
        result.resize(result.size() - 2);
    }
    return result == "-0" ? "0" : result;
}
