// The files ccbench-compare writes (--json, --csv, --svg, --html). A file is written whole or not
// at all: the text goes to a temporary file beside it, is flushed to the disk, and only then takes
// the file's place by rename, so a comparison that fails or is interrupted halfway leaves the
// previous file as it was, and a reader never sees half a file; a signal that ends the tool
// meanwhile removes the temporary file.
#pragma once

#include <string>

#include "result.h"

// Whether `path` can take an output file, checked before the runs so that minutes of runs are not
// lost to a file that cannot be written: not a directory, and its folder lets a file be created
// there (tried with a temporary file, removed again). On failure a message naming the path. A
// descriptor must be open for writing.
Status check_output_path(const std::string& path);

// Writes `text` to `path` as a whole. A symbolic link is followed, and the file it names is
// replaced. A path that leads to one of this process's descriptors (/dev/stdout, /dev/fd/3, the
// file standard output is; output_target.h) is written through it, after what this process wrote
// there; a path that names a device or a pipe (/dev/null, a named pipe) is opened and written
// directly, since there is no file to replace. An existing file keeps its permissions; a new one
// gets 0666 less the umask, as any file the shell creates. Refuses a directory. On failure a
// message naming the path, and the path is left as it was.
Status write_output_file(const std::string& path, const std::string& text);
