// The rows of ccbench-compare's text output, in words, as the tests read them back.
#pragma once

#include <string>
#include <vector>

// The words of `line`, split at white space.
std::vector<std::string> words(const std::string& line);

// Every line of `text` whose first word is `first`, in words.
std::vector<std::vector<std::string>> rows(const std::string& text, const std::string& first);

// The rows of the figures' tables (below the verdicts summary, from the first heading that starts
// "label median") whose first word is `first`, in words.
std::vector<std::vector<std::string>> figure_rows(const std::string& text,
                                                  const std::string& first);
