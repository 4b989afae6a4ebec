// The one way JSON is written: every byte of a JSON text goes through a JsonWriter, which
// escapes strings and replaces bytes that are not well-formed UTF-8 with U+FFFD (paths, compiler
// strings and flags come from outside and may hold anything), so that any input gives a text a
// standard JSON reader accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A finite number as JSON (up to 10 significant digits; integers exactly), or null.
std::string json_number(double value);

class JsonWriter {
public:
    // An object or an array. A block one puts each member on a line of its own, indented by two
    // spaces a level; an inline one (and anything inside it) stays on one line, ", " between
    // members.
    void begin_object(bool inline_members = false) { open('{', inline_members); }
    void end_object() { close('}'); }
    void begin_array(bool inline_members = false) { open('[', inline_members); }
    void end_array() { close(']'); }

    // Names the next value, inside an object.
    JsonWriter& key(std::string_view name);

    void string(std::string_view text);
    void number(double value);
    void integer(std::uint64_t value);
    void boolean(bool value);
    void null();
    void optional_number(const std::optional<double>& value);
    // A text where there is one, null for an empty one.
    void optional_string(std::string_view text);
    // An inline array of strings.
    void strings(const std::vector<std::string>& values);

    // The text, ending with a line feed.
    std::string text() const { return text_ + "\n"; }

private:
    struct Level {
        bool inline_members = false;
        bool empty = true;
    };
    void open(char bracket, bool inline_members);
    void close(char bracket);
    // Before a value: the separator and line break it needs, unless a key came just before.
    void value_start();
    void newline();

    std::string text_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};
