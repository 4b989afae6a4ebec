// The history of a store as tables, built once for the terminal, Markdown and the page
// (table_model.h): one per row, each stored comparison a line of it.
#pragma once

#include <string>
#include <vector>

#include "history.h"
#include "table_model.h"

// The line above everything: the store, how many of its comparisons are shown and over what time,
// and the filters.
std::string history_title(const History& history);

// One table per row of the history, the labels then the geometric mean, headed by the row.
std::vector<Table> history_tables(const History& history);

// How to read the tables.
std::vector<std::string> history_legend(const History& history);

// Whether some entry of the history was measured in the kernel runner: then the tables say each
// entry's instrument.
bool shows_instruments(const History& history);

// What an instrument is called in the "instrument" column: "runner" or "whole runs".
const char* instrument_text(Instrument instrument);

// What a movement is called in the "moved" column: "up", "down" or "".
const char* movement_text(Movement movement);
