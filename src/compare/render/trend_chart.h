// A small chart of one row of a history: each stored comparison's estimate with its interval, in
// time order, the line at 1 and the comparisons whose estimate moved marked; one series per pair
// of builds on one host. SVG, no external fonts or files, for the history's page.
#pragma once

#include <string>

#include "history.h"

std::string trend_svg(const HistoryRow& row);
