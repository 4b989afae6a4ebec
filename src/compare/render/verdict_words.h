// The words a verdict, the test it comes from and an executable's role are shown with, in the
// terminal, the page, the chart and Markdown. The JSON, the CSV and the store hold the stable
// names of analysis/verdict_names.h instead, so that these words can change without breaking a
// reader.
#pragma once

#include "comparison.h"

const char* verdict_text(Verdict verdict);
const char* verdict_test_text(VerdictTest test);
const char* role_text(Role role);
