// The SHA-256 of a file: what tells one build from another in a store of comparisons, whatever
// folder or name it had. Computed by OpenSSL's libcrypto, the system's own implementation.
#pragma once

#include <string>

#include "result.h"

// The digest of the file at `path` in lower-case hexadecimal (64 characters), or a message naming
// the file and why it could not be read.
Result<std::string> sha256_of_file(const std::string& path);

// The digest of `text` in the same form.
Result<std::string> sha256_of_text(const std::string& text);
