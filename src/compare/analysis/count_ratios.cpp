#include "count_ratios.h"

void attach_count_ratios(Comparison& comparison) {
    const InstructionCounts& base = comparison.baseline().findings.counts;
    for (Executable& executable : comparison.executables) {
        const InstructionCounts& counts = executable.findings.counts;
        if (!executable.against_baseline || !base.counted || !counts.counted) {
            continue;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            const double base_per_call = instructions_per_call(base.labels[label]);
            if (base_per_call > 0) {
                executable.against_baseline->rows[label].count_ratio =
                    instructions_per_call(counts.labels[label]) / base_per_call;
            }
        }
    }
}
