// Reading JSON back in a test: a text's value, or false with why it is not JSON; a file's value;
// the notes of a comparison's JSON; an array's numbers.
#pragma once

#include <string>
#include <vector>

#include "json.h"

bool read_json(const std::string& text, JsonValue& value, std::string& error);

// The value of the JSON file at `path`; a null value, the test failed, where it is not JSON.
JsonValue json_in(const std::string& path);

// The notes of a comparison's JSON, one a line; empty where it has none.
std::string notes_in(const JsonValue& json);

// The numbers of a JSON array, in order.
std::vector<double> numbers(const JsonValue& array);
