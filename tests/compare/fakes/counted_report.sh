#!/bin/sh
# A build that counts its runs in a file beside it, then prints a valid report: a run that should
# not have happened leaves the count behind.
echo run >> "$0.count"
exec "$(dirname "$0")/report.sh"
