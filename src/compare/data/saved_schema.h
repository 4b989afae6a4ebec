// The schema a comparison saved with --json carries (docs/compare-json.md): what the JSON
// rendering writes and read/saved_comparison.h accepts.
#pragma once

constexpr const char* json_schema = "ccbench-compare/3";
// The schemas before it, each of which --load takes too: 2 has no instrument, kernel runner or
// whole run (everything in it was measured in whole runs); 1 held each row's count reading as a
// sentence where later ones hold its name, a part --load does not read.
constexpr const char* earlier_json_schemas[] = {"ccbench-compare/2", "ccbench-compare/1"};
