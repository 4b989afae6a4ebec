// The schema a comparison saved with --json carries (docs/compare-json.md): what the JSON
// rendering writes and read/saved_comparison.h accepts.
#pragma once

constexpr const char* json_schema = "ccbench-compare/2";
// The schema before it, whose rows held the count's reading as a sentence where they now hold its
// name; the part a baseline is read from is the same in both, so --load takes it too.
constexpr const char* earlier_json_schema = "ccbench-compare/1";
