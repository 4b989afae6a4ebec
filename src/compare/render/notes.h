// What makes a comparison's figures less trustworthy, as sentences: the header of every rendering
// shows them, and the JSON keeps them.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "table_model.h"

// The machine, the reading cost, too few runs, saved baselines, each executable that is another's
// file again, each executable whose code could not be read, each layout variant left out, then the
// rows' notes about placement (row_notes.h).
std::vector<std::string> comparison_notes(const Comparison& comparison);

// The notes as a list, "Notes", for the header of the terminal, the page and Markdown.
ListSection notes_list(const Comparison& comparison);
