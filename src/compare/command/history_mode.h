// --history FILE: what a store of comparisons holds, row by row, as the options filter it; with
// --measure-again, the chosen stored builds measured again side by side in one kernel runner.
#pragma once

#include "history.h"
#include "measured_again.h"
#include "options.h"
#include "result.h"

// The history of the store --history names, with --tag, --build and --machine; nothing is run.
Result<History> read_history(const Options& options);

// --history --measure-again: the stored builds --last or --tag choose (of --build NAME, else each
// comparison's baseline, where --machine lets it through), oldest first, and the executables
// given after them, measured in one kernel runner; each row's trend of that sitting beside the
// stored one. A chosen build the store cannot measure again is refused where a --tag named it,
// and left out with the reason where --last reached it.
Result<MeasuredAgain> measure_history_again(const Options& options);
