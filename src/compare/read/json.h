// A small JSON reader and the pieces of a writer: what the saved comparisons need, nothing more.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

// Parses one JSON text (RFC 8259). On failure returns false and says where and why in `error`.
bool parse_json(const std::string& text, JsonValue& value, std::string& error);

// `text` as a JSON string literal, quotes included.
std::string json_string(const std::string& text);

// A finite number as JSON (up to 10 significant digits; integers exactly), or null.
std::string json_number(double value);
