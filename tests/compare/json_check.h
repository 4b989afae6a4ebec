// Reading a JSON text back in a test: the text's value, or false with why it is not JSON.
#pragma once

#include <string>

#include "json.h"

bool read_json(const std::string& text, JsonValue& value, std::string& error);
