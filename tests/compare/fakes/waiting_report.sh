#!/bin/sh
# A build that runs the sentinel sleep before its report: it is still running when the test sends
# its signal to the tool.
sleep "$CCBENCH_TEST_SENTINEL"
exec "$(dirname "$0")/report.sh"
