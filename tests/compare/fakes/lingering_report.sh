#!/bin/sh
# A build that prints a valid report and exits 0, leaving a child behind with streams of its own:
# the sentinel sleep, which the test looks for in the process table.
"$(dirname "$0")/report.sh"
sleep "$CCBENCH_TEST_SENTINEL" </dev/null >/dev/null 2>&1 &
exit 0
