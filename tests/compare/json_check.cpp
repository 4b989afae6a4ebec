#include "json_check.h"

#include <gtest/gtest.h>

#include <utility>

#include "test_files.h"

bool read_json(const std::string& text, JsonValue& value, std::string& error) {
    Result<JsonValue> parsed = parse_json(text);
    if (!parsed) {
        error = parsed.error();
        return false;
    }
    value = std::move(parsed).value();
    return true;
}

JsonValue json_in(const std::string& path) {
    Result<JsonValue> json = parse_json(file_text(path));
    EXPECT_TRUE(json) << path << ": " << json.error();
    return json ? std::move(json).value() : JsonValue{};
}

std::string notes_in(const JsonValue& json) {
    std::string notes;
    const JsonValue* all = json.find("notes");
    for (const JsonValue& note : all != nullptr ? all->array : std::vector<JsonValue>{}) {
        notes += note.string + "\n";
    }
    return notes;
}

std::vector<double> numbers(const JsonValue& array) {
    std::vector<double> values;
    for (const JsonValue& value : array.array) {
        values.push_back(value.number);
    }
    return values;
}
