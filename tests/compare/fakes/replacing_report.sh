#!/bin/sh
# A build that prints a valid report, then puts a copy of itself in its place, as a rebuild or a
# copy onto it would: the same bytes, mode and modification time, another file.
"$(dirname "$0")/report.sh"
cp -p "$0" "$0.new" && mv -f "$0.new" "$0"
