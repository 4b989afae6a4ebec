// What a text the tool recorded must be when it is read back, from a saved comparison or from the
// store alike: both are files anyone may have changed by hand, and each is checked the same way.
#pragma once

#include <string>

// A SHA-256 as the tool records a file's: 64 lower-case hexadecimal digits.
bool is_sha256_digest(const std::string& text);

// A time as the tool records one: UTC, "YYYY-MM-DDThh:mm:ssZ", a day that exists and a time of
// day (a leap second's 60 included).
bool is_utc_time(const std::string& text);
