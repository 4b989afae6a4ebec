// A small JSON reader: what the saved comparisons need, nothing more. (The writer is the render
// layer's json_writer.h.)
#pragma once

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
