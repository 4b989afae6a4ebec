// A small JSON reader: what the saved comparisons need, nothing more. (The writer is the render
// layer's json_writer.h.)
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "result.h"

struct JsonValue {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    std::vector<std::pair<std::string, JsonValue>> object;  // members in file order

    // The member named `key` of an object, or nullptr.
    const JsonValue* find(const std::string& key) const;
};

// Parses one JSON text (RFC 8259), or says where and why it is not one.
Result<JsonValue> parse_json(const std::string& text);

// The same, building at most `most_values` values (each number, string, literal, array and object
// is one; a member's name is not): a text of more is refused at the first value past them, with
// `too_many` set. The values, not the text's bytes, are what the memory grows with: a value takes
// about a hundred bytes read, where "0," is two bytes of text.
Result<JsonValue> parse_json(const std::string& text, std::size_t most_values, bool& too_many);
