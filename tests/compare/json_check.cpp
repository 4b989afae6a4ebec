/*
 * Turns the parser's Result into a bool, leaving value untouched when the text fails.
 */
#include "json_check.h"

#include <utility>

bool read_json(const std::string& text, JsonValue& value, std::string& error) {
    Result<JsonValue> parsed = parse_json(text);
    if (!parsed) {
        error = parsed.error();
        return false;
    }
    value = std::move(parsed).value();
    return true;
}
