// The stable names of the verdicts, their tests and the roles in what the tool writes for other
// programs to read: the store (stored_record.h writes them, history.h reads them back and
// store_reading.cpp accepts only these), the JSON ("verdict": "faster") and the CSV. They live
// beside the values they name because the store's record is made here; changing one breaks those
// readers. The words shown to people come from render/verdict_words.h.
#pragma once

#include "comparison.h"

const char* verdict_name(Verdict verdict);
const char* verdict_test_name(VerdictTest test);
const char* role_name(Role role);
