// Pinning this process, and so every run it starts (a child inherits the mask) and every
// reading-cost batch it measures, to one processor chosen at the start: the runs and the cost
// their net figures subtract then come from the same processor, and the scheduler cannot move a
// run between processors whose state differs.
#pragma once

#include <string>
#include <vector>

#include "comparison_input.h"
#include "file_descriptor.h"

struct Pinning {
    int processor = -1;               // the processor pinned to; -1 when not pinned
    std::string problem;              // why not, when not
    std::vector<int> allowed_before;  // the processors allowed before, for unpin()
    // The lock that tells other comparisons this processor is taken, held while this lives.
    FileDescriptor claim;
    // Whether that lock was taken, held by another comparison, or could not be taken (and why).
    ProcessorClaim claim_state = ProcessorClaim::unclaimed;
    std::string claim_problem;
};

// Where comparisons claim their processors: /tmp, not $TMPDIR, since every user's comparisons on
// the machine share the processors. A claim is a lock on an empty file of the folder, one per
// processor: the first comparison to claim a processor creates its file, readable by every user
// (claim_file_mode), and every comparison after it, of any user, opens it read-only and locks it.
// The tool changes no file it did not create: a file at the name that is not a plain file with
// that one name (a link planted there) is refused, and its processor passed over.
constexpr const char* processor_claims_folder = "/tmp";
constexpr unsigned claim_file_mode = 0644;

// The file in `folder` whose lock marks `processor` as taken by a comparison.
std::string processor_claim_path(const std::string& folder, int processor);

// The processors this process may run on, as a list ("0-3,8"); empty when it cannot be read.
std::string allowed_processors();

// Whether `processor` is one this process may run on.
bool processor_allowed(int processor);

// Pins to `requested`, or with -1 to the highest-numbered processor allowed that no other
// comparison has claimed (the first ones serve most of the interrupts; two comparisons pinned to
// one processor would take turns on it while another stands idle), and claims it; when no
// processor can be claimed, to the highest-numbered one not known to be held, or else the
// highest-numbered one, saying so in claim_state. Not pinned, with the reason, when the mask
// cannot be set.
Pinning pin_to_processor(int requested, const std::string& claims_folder = processor_claims_folder);

// Allows again every processor allowed before `pinning`: only the rounds run pinned, and what
// comes after them (the counting runs, one per processor) must not share one processor.
void unpin(const Pinning& pinning);
