// Text from outside (a path, a build record, a saved file, objdump's names) made safe to show on a
// terminal: a control character in it could move the cursor, recolour the screen, retitle the
// window or start a line that looks like the tool's own.
#pragma once

#include <string>

// `text` with every control character written as an escape: \n, \r, \t, \e, \xNN for the other
// C0 controls and DEL, \u0080 to \u009f for the C1 controls (encoded in UTF-8), and \xNN for a
// byte that is not part of valid UTF-8 (a lone 0x9b is a C1 control to some terminals). A
// backslash stays as it is; printable UTF-8 stays as it is.
std::string escape_control_characters(const std::string& text);
