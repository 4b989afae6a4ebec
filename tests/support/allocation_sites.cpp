#include "allocation_sites.h"

#include "report.h"
#include "tree_node.h"

namespace {
// Each driver buffer: 8192 Elements.
const std::string buffer_bytes = "32768";
}  // namespace

const std::vector<AllocationSite>& allocation_sites() {
    static const std::vector<AllocationSite> sites = {
        {"WorkBuffer", buffer_bytes + " 1", {}},
        {"MasterBuffer", buffer_bytes + " 2", {}},
        // Every node of the measured tree sort is a SmallNode. The 100th node of the 501st of
        // the 1000 tree sorts of 1024 nodes each.
        {"TreeNode", std::to_string(sizeof(SmallNode)) + " 512100", labels_before("ctsort")},
        // 257 bytes: 256 digits and their zero byte.
        {"DigitBuffer", "257 1", labels_before("cpi")},
        // The work array of 256 digits, in the first sample: (64 + 1) x 14 32-bit elements.
        {"PiWorkArray", "3640 1", labels_before("cpi")},
    };
    return sites;
}
