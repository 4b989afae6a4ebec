#include "json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "report_format.h"

namespace {

// Deeper nesting than a saved comparison ever has is refused rather than recursed into.
constexpr int deepest_nesting = 64;

class Parser {
public:
    Parser(const std::string& text, std::size_t most_values)
        : text_(text), most_values_(most_values) {}

    bool too_many() const { return too_many_; }

    // On failure `value` may be left half filled; `error` is set only then.
    bool parse(JsonValue& value, std::string& error) {
        skip_space();
        if (!parse_value(value, 0)) {
            error = error_;
            return false;
        }
        skip_space();
        // One value must take up the whole text: "1 2" stops here at the 2, while trailing white
        // space has already been skipped.
        if (position_ != text_.size()) {
            fail("more text after the value");
            error = error_;
            return false;
        }
        return true;
    }

private:
    bool fail(const std::string& why) {
        if (error_.empty()) {
            std::size_t line = 1;
            for (std::size_t i = 0; i < position_ && i < text_.size(); ++i) {
                if (text_[i] == '\n') {
                    ++line;
                }
            }
            error_ = "line " + std::to_string(line) + ": " + why;
        }
        return false;
    }

    void skip_space() {
        // strchr also finds the terminating NUL of its list, so a NUL byte in the text would pass
        // for white space without the test that follows.
        while (position_ < text_.size() && std::strchr(" \t\r\n", text_[position_]) != nullptr &&
               text_[position_] != '\0') {
            ++position_;
        }
    }

    // compare cuts the range at the end of the text, so a word broken off there is a mismatch and
    // not an overrun. What follows the word is left to the caller: in "nullx" the x fails as text
    // after the value or as a missing comma.
    bool literal(const char* word) {
        const std::size_t length = std::strlen(word);
        if (text_.compare(position_, length, word) != 0) {
            return fail("unexpected character");
        }
        position_ += length;
        return true;
    }

    bool parse_value(JsonValue& value, int depth) {
        if (depth > deepest_nesting) {
            return fail("nested too deeply");
        }
        if (position_ >= text_.size()) {
            return fail("unexpected end of text");
        }
        if (values_ == most_values_) {
            too_many_ = true;
            return fail("more than " + std::to_string(most_values_) + " values");
        }
        ++values_;
        const char c = text_[position_];
        if (c == '{') {
            return parse_object(value, depth);
        }
        if (c == '[') {
            return parse_array(value, depth);
        }
        if (c == '"') {
            value.type = JsonValue::Type::string;
            return parse_string(value.string);
        }
        if (c == 't' || c == 'f') {
            value.type = JsonValue::Type::boolean;
            value.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value.type = JsonValue::Type::null;
            return literal("null");
        }
        return parse_number(value);
    }

    // Called with position_ on the opening brace. Members are appended in the order read, which is
    // the order find searches.
    bool parse_object(JsonValue& value, int depth) {
        value.type = JsonValue::Type::object;
        ++position_;
        skip_space();
        if (position_ < text_.size() && text_[position_] == '}') {
            ++position_;
            return true;
        }
        // A member given twice is refused: readers differ on which one counts (this one would take
        // the first, most take the last), so a reviewer and the tool would see different values.
        std::set<std::string> names;
        for (;;) {
            skip_space();
            std::string key;
            if (position_ >= text_.size() || text_[position_] != '"') {
                return fail("expected a member name");
            }
            if (!parse_string(key)) {
                return false;
            }
            if (!names.insert(key).second) {
                return fail("the member " + quoted(key) + " is given twice in one object");
            }
            skip_space();
            if (position_ >= text_.size() || text_[position_] != ':') {
                return fail("expected ':'");
            }
            ++position_;
            skip_space();
            JsonValue member;
            if (!parse_value(member, depth + 1)) {
                return false;
            }
            // The set of names holds its own copy of the key, so moving the key out here does not
            // disturb the check for duplicates.
            value.object.emplace_back(std::move(key), std::move(member));
            skip_space();
            // After a comma the loop demands another name, so {"a":1,} fails at the closing brace.
            if (position_ < text_.size() && text_[position_] == ',') {
                ++position_;
                continue;
            }
            if (position_ < text_.size() && text_[position_] == '}') {
                ++position_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    // Works like parse_object without names. In [1,] the bracket after the comma is taken for the
    // start of an element and refused as an unexpected character.
    bool parse_array(JsonValue& value, int depth) {
        value.type = JsonValue::Type::array;
        ++position_;
        skip_space();
        if (position_ < text_.size() && text_[position_] == ']') {
            ++position_;
            return true;
        }
        for (;;) {
            skip_space();
            JsonValue element;
            if (!parse_value(element, depth + 1)) {
                return false;
            }
            value.array.push_back(std::move(element));
            skip_space();
            if (position_ < text_.size() && text_[position_] == ',') {
                ++position_;
                continue;
            }
            if (position_ < text_.size() && text_[position_] == ']') {
                ++position_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool hex4(unsigned& code) {
        if (position_ + 4 > text_.size()) {
            return fail("short \\u escape");
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[position_++];
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return fail("bad \\u escape");
            }
        }
        return true;
    }

    // Writes a code point in one to four bytes: the lead byte tells the length and each further
    // byte carries six bits. 0xe9 becomes 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29). parse_string
    // passes no surrogates and nothing above 0x10ffff.
    static void append_utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    // Appends to `out`, so the caller passes an empty string. Bytes from 0x80 up are copied
    // unchanged.
    bool parse_string(std::string& out) {
        ++position_;  // the opening quote
        for (;;) {
            if (position_ >= text_.size()) {
                return fail("unterminated string");
            }
            const char c = text_[position_++];
            if (c == '"') {
                return true;
            }
            // Where char is signed, bytes from 0x80 up are negative; without the cast they would
            // be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return fail("control character in a string");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (position_ >= text_.size()) {
                return fail("unterminated string");
            }
            const char escape = text_[position_++];
            switch (escape) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned code = 0;
                    if (!hex4(code)) {
                        return false;
                    }
                    // A code point above 0xffff is written as two escapes, a high half followed at
                    // once by a low one. Either half alone is refused, since it has no UTF-8 form.
                    if (code >= 0xd800 && code < 0xdc00) {
                        unsigned low = 0;
                        if (text_.compare(position_, 2, "\\u") != 0) {
                            return fail("lone surrogate in \\u escape");
                        }
                        position_ += 2;
                        if (!hex4(low) || low < 0xdc00 || low >= 0xe000) {
                            return fail("bad surrogate pair in \\u escape");
                        }
                        // Each half carries ten bits: for d83d and de00, 0x10000 + (0x3d << 10) +
                        // 0x200 = 0x1f600.
                        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    } else if (code >= 0xdc00 && code < 0xe000) {
                        return fail("lone surrogate in \\u escape");
                    }
                    append_utf8(out, code);
                    break;
                }
                default: return fail("bad escape in a string");
            }
        }
    }

    // Walks the number by the JSON grammar first and converts it afterwards, because strtod alone
    // would also take forms such as "inf", "0x10" or "+1".
    bool parse_number(JsonValue& value) {
        const std::size_t start = position_;
        auto digits = [&] {
            const std::size_t from = position_;
            while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
                ++position_;
            }
            return position_ > from;
        };
        if (position_ < text_.size() && text_[position_] == '-') {
            ++position_;
        }
        // A leading zero stands alone: in "012" the number ends after the 0, and the caller then
        // refuses the 1.
        if (position_ < text_.size() && text_[position_] == '0') {
            ++position_;
        } else if (!digits()) {
            return fail("unexpected character");
        }
        if (position_ < text_.size() && text_[position_] == '.') {
            ++position_;
            if (!digits()) {
                return fail("bad number");
            }
        }
        if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
            ++position_;
            if (position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-')) {
                ++position_;
            }
            if (!digits()) {
                return fail("bad number");
            }
        }
        value.type = JsonValue::Type::number;
        // The copy ends the number with a NUL, so strtod cannot read on into the text. A value too
        // large for a double, such as 1e999, becomes infinity.
        value.number = std::strtod(text_.substr(start, position_ - start).c_str(), nullptr);
        return true;
    }

    const std::string& text_;
    const std::size_t most_values_;
    std::size_t position_ = 0;
    std::size_t values_ = 0;
    bool too_many_ = false;
    std::string error_;
};

}  // namespace

// Searches in file order. A value that is not an object has no members and gives nullptr. The
// pointer goes stale when `object` is changed or destroyed.
const JsonValue* JsonValue::find(const std::string& key) const {
    for (const auto& member : object) {
        if (member.first == key) {
            return &member.second;
        }
    }
    return nullptr;
}

Result<JsonValue> parse_json(const std::string& text, std::size_t most_values, bool& too_many) {
    JsonValue value;
    std::string error;
    Parser parser(text, most_values);
    const bool parsed = parser.parse(value, error);
    too_many = parser.too_many();
    if (!parsed) {
        return failure(error);
    }
    return value;
}

Result<JsonValue> parse_json(const std::string& text) {
    bool too_many = false;
    return parse_json(text, SIZE_MAX, too_many);
}
