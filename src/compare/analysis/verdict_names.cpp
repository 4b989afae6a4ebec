#include "verdict_names.h"

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::faster: return "faster";
        case Verdict::slower: return "slower";
        case Verdict::no_clear_difference: break;
    }
    return "no clear difference";
}

const char* verdict_test_name(VerdictTest test) {
    switch (test) {
        case VerdictTest::low_third_swap: return "low-third swap";
        case VerdictTest::signed_rank: return "signed-rank";
        case VerdictTest::placement_pairs: return "placement sign-flip";
        case VerdictTest::placement_rank_sum: return "placement rank-sum";
        case VerdictTest::rank_sum: break;
    }
    return "rank-sum";
}

const char* role_name(Role role) { return role == Role::baseline ? "baseline" : "candidate"; }
