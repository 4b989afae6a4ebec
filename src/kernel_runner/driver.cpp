// The kernel runner's entry: every copy of every build's kernels is linked into this one process
// and reached through its entry (copy_entry.h) in the table the runner's maker generates. Modes,
// each printing lines of plain words and decimal numbers on standard output:
//
//   check             "check <copy> ok" or "check <copy> failed <text>", one line per copy
//   calibrate         "clock <ticks> <nanoseconds>" (the counter against CLOCK_MONOTONIC), then
//                     "calibration <copy> <row> <calls> <ticks> <prepared ticks> <entry ticks>"
//                     for every copy and row: after one untimed call, the spans' ticks of
//                     <calls> calls, the ticks of the row's entry with no call (its input
//                     prepared alone) and of the entry that made the <calls> calls, each between
//                     two readings around the whole entry (what a block costs: the preparation,
//                     each call's own and the loop's)
//   measure <plan>    the plan's slots in order (see read_plan): per block
//                     "block <slot> <row> <copy> <calls> <ticks> <empty spans> <empty ticks>
//                     <started> <kept calls> <kept ticks>" (kept: the calls no interruption
//                     lengthened, see kept_calls), per slot "slot <done> of <slots>"; "stopped
//                     <slot>" where the deadline leaves a slot unstarted; last "done <slots run>
//                     <nanoseconds>"
//   count <copy> <warm-up calls> <calls>
//                     every row of the copy in turn, for callgrind (--dump-after=ccbench_row_*):
//                     its preparation and warm-up calls in ccbench_row_warm_up, its preparation
//                     alone in ccbench_row_prepared, its preparation and the counted calls in
//                     ccbench_row_counted, so that each stretch is a part of the profile of its
//                     own; "counted <row> <calls>" per row, last "done"
//   sample <stretch nanoseconds> <rounds> <copy>...
//                     for perf: per round, every row of every copy given in turn, each for one
//                     stretch of blocks of calls; "sampled <row> <copy> <calls> <ticks> <empty
//                     spans> <empty ticks> <start> <end>" per stretch (the spans' ticks, the
//                     empty spans timed after it, CLOCK_MONOTONIC nanoseconds), last "done
//                     <nanoseconds>"
//
// Anything wrong ends it with status 1 and one line on standard error. The two element buffers
// and the digit buffer are allocated once and passed to every copy, so that data placement is the
// same for every copy and build.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "copy_entry.h"
#include "cycle_counter.h"

// The runner's copies, in its copy order (generated when the runner is made).
extern "C" const CopyEntry* const ccbench_runner_copies[];
extern "C" const std::uint64_t ccbench_runner_copy_count;

namespace {

// The rows' labels in ccbench's report, for messages.
constexpr const char* row_labels[runner_rows] = {"inc",     "vinc",   "copy",   "cmin(0)",
                                                 "cmin(R)", "cisort", "cqsort", "qsort",
                                                 "ctsort",  "cpi",    "flops"};

constexpr std::uint32_t buffer_elements = 8192;
constexpr std::size_t digit_bytes = 257;
// A plan larger than this is not one the tool wrote.
constexpr long largest_plan = 64L << 20;
// The sample mode's empty spans after every stretch: what its figures' span costs.
constexpr std::uint32_t sampled_empty_spans = 256;
// Calibration: one untimed call, then this many timed, per copy and row.
constexpr std::uint32_t calibration_calls = 4;
// The counter against the monotonic clock over this long.
constexpr long clock_nanoseconds = 200L * 1000 * 1000;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

void handle_out_of_memory() { fail("out of memory"); }

std::int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void put(const char* format, ...) __attribute__((format(printf, 1, 2)));
void put(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vprintf(format, arguments);
    va_end(arguments);
    if (written < 0) {
        fail("cannot write to standard output");
    }
}

void flush() {
    if (std::fflush(stdout) != 0) {
        fail("cannot write to standard output");
    }
}

const CopyEntry& copy_at(std::uint64_t copy) { return *ccbench_runner_copies[copy]; }

void check_table() {
    if (ccbench_runner_copy_count == 0) {
        fail("the runner holds no copy");
    }
    for (std::uint64_t copy = 0; copy < ccbench_runner_copy_count; ++copy) {
        if (copy_at(copy).abi_version != runner_abi_version || copy_at(copy).rows != runner_rows) {
            fail("copy " + std::to_string(copy) + " is of another runner interface");
        }
    }
}

void run_checks(const RunnerBuffers& buffers) {
    for (std::uint64_t copy = 0; copy < ccbench_runner_copy_count; ++copy) {
        const char* problem = copy_at(copy).check(&buffers);
        if (problem == nullptr) {
            put("check %llu ok\n", static_cast<unsigned long long>(copy));
        } else {
            put("check %llu failed %s\n", static_cast<unsigned long long>(copy), problem);
        }
        // Line by line, so that a copy that dies in its check is known by the lines before it.
        flush();
    }
}

void timed(const CopyEntry& entry, const RunnerBuffers& buffers, std::uint32_t row,
           std::uint64_t copy, std::uint32_t calls, std::uint64_t spin_ticks,
           std::uint64_t* ticks) {
    if (!entry.timed[row](&buffers, calls, spin_ticks, ticks)) {
        fail(std::string(row_labels[row]) + " of copy " + std::to_string(copy) +
             " reported failure");
    }
}

void calibrate(const RunnerBuffers& buffers) {
    // Monotonic time read on both sides of the counter, so that the pair brackets one instant.
    const std::int64_t start_time = monotonic_nanoseconds();
    const std::uint64_t start_ticks = read_cycles_fenced();
    std::int64_t end_time = monotonic_nanoseconds();
    std::uint64_t end_ticks = 0;
    while (end_time - start_time < clock_nanoseconds) {
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        end_time = monotonic_nanoseconds();
    }
    end_ticks = read_cycles_fenced();
    end_time = monotonic_nanoseconds();
    put("clock %llu %lld\n", static_cast<unsigned long long>(end_ticks - start_ticks),
        static_cast<long long>(end_time - start_time));
    // The calls keep their spans as a block's do, so that the entry's ticks are a block's.
    std::vector<std::uint32_t> spans(calibration_calls);
    RunnerBuffers counted = buffers;
    counted.spans = spans.data();
    for (std::uint64_t copy = 0; copy < ccbench_runner_copy_count; ++copy) {
        for (std::uint32_t row = 0; row < runner_rows; ++row) {
            std::uint64_t ticks = 0;
            timed(copy_at(copy), buffers, row, copy, 1, 0, &ticks);
            const std::uint64_t prepared_start = read_cycles_fenced();
            timed(copy_at(copy), counted, row, copy, 0, 0, &ticks);
            const std::uint64_t prepared = read_cycles_fenced() - prepared_start;
            const std::uint64_t entry_start = read_cycles_fenced();
            timed(copy_at(copy), counted, row, copy, calibration_calls, 0, &ticks);
            const std::uint64_t entry = read_cycles_fenced() - entry_start;
            put("calibration %llu %u %u %llu %llu %llu\n", static_cast<unsigned long long>(copy),
                row, calibration_calls, static_cast<unsigned long long>(ticks),
                static_cast<unsigned long long>(prepared), static_cast<unsigned long long>(entry));
        }
    }
}

struct Block {
    std::uint32_t row = 0;
    std::uint64_t copy = 0;
    std::uint32_t warm_up_calls = 0;
    std::uint32_t calls = 0;
    std::uint64_t spin_ticks = 0;  // after every call, inside its span
};

struct Slot {
    double expected_seconds = 0;
    std::vector<Block> blocks;
};

struct Plan {
    double deadline_seconds = 0;
    std::uint32_t empty_spans = 0;
    std::vector<Slot> slots;
};

// The plan's words, read one at a time; every one must be there and be what it should.
class PlanReader {
public:
    explicit PlanReader(std::string text) : text_(std::move(text)) {}

    void expect(const char* word) {
        if (next() != word) {
            fail(std::string("the plan has no '") + word + "' where one should be");
        }
    }
    std::uint64_t number(std::uint64_t largest, const char* what) {
        const std::string word = next();
        if (word.empty() || word.size() > 19 ||
            word.find_first_not_of("0123456789") != std::string::npos ||
            (word.size() > 1 && word[0] == '0')) {
            fail(std::string("the plan's ") + what + " is not a number: '" + word + "'");
        }
        const std::uint64_t value = std::strtoull(word.c_str(), nullptr, 10);
        if (value > largest) {
            fail(std::string("the plan's ") + what + " is out of range: " + word);
        }
        return value;
    }
    double seconds(const char* what) {
        const std::string word = next();
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(word.c_str(), &end);
        if (word.empty() || *end != '\0' || errno != 0 || !(value >= 0) || value > 1e6) {
            fail(std::string("the plan's ") + what + " is not a number of seconds: '" + word + "'");
        }
        return value;
    }
    void end() {
        if (!next().empty()) {
            fail("the plan goes on after its end");
        }
    }

private:
    std::string next() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n')) {
            ++at_;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\n') {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    std::string text_;
    std::size_t at_ = 0;
};

// The plan file:
//   ccbench-kernel-plan 2
//   deadline <seconds> empty-spans <n> slots <n>
//   slot <expected seconds> <blocks>     then per block: <row> <copy> <warm-up calls> <calls>
//                                        <spin ticks>
//   ...
//   end
Plan read_plan(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        fail(std::string("cannot open the plan ") + path + ": " + std::strerror(errno));
    }
    std::string text;
    char chunk[65536];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, count);
        if (text.size() > static_cast<std::size_t>(largest_plan)) {
            fail("the plan is larger than any the tool writes");
        }
    }
    const bool read_whole = std::ferror(file) == 0;
    std::fclose(file);
    if (!read_whole) {
        fail(std::string("cannot read the plan ") + path);
    }
    PlanReader reader(std::move(text));
    Plan plan;
    reader.expect("ccbench-kernel-plan");
    reader.expect("2");
    reader.expect("deadline");
    plan.deadline_seconds = reader.seconds("deadline");
    reader.expect("empty-spans");
    plan.empty_spans = static_cast<std::uint32_t>(reader.number(1u << 20, "empty spans"));
    reader.expect("slots");
    const std::uint64_t slots = reader.number(1u << 20, "number of slots");
    for (std::uint64_t slot = 0; slot < slots; ++slot) {
        Slot planned;
        reader.expect("slot");
        planned.expected_seconds = reader.seconds("slot's expected seconds");
        const std::uint64_t blocks = reader.number(1u << 16, "number of blocks");
        for (std::uint64_t index = 0; index < blocks; ++index) {
            Block block;
            block.row = static_cast<std::uint32_t>(reader.number(runner_rows - 1, "row"));
            block.copy = reader.number(ccbench_runner_copy_count - 1, "copy");
            block.warm_up_calls =
                static_cast<std::uint32_t>(reader.number(0xffffffffu, "warm-up calls"));
            block.calls = static_cast<std::uint32_t>(reader.number(0xffffffffu, "calls"));
            block.spin_ticks = reader.number(std::uint64_t{1} << 40, "spin ticks");
            planned.blocks.push_back(block);
        }
        plan.slots.push_back(std::move(planned));
    }
    reader.expect("end");
    reader.end();
    return plan;
}

// A call whose span is more than this many times the block's median call was lengthened by
// something else than the kernel: a call the scheduler interrupts holds the other program's whole
// slice of milliseconds in its span, hundreds of times a short call, and a timer's interrupt tens
// of microseconds; the kernels' own calls stay within a few percent of their median (the tree
// sort's allocations within about 7%).
constexpr std::uint64_t kept_span_factor = 4;

struct Kept {
    std::uint32_t calls = 0;
    std::uint64_t ticks = 0;
};

// The calls of a block whose spans no interruption lengthened, and their ticks.
Kept kept_calls(const std::vector<std::uint32_t>& spans, std::uint32_t calls) {
    std::vector<std::uint32_t> sorted(spans.begin(), spans.begin() + calls);
    const auto middle = sorted.begin() + calls / 2;
    std::nth_element(sorted.begin(), middle, sorted.end());
    const std::uint64_t limit = std::max<std::uint64_t>(1, *middle) * kept_span_factor;
    Kept kept;
    for (std::uint32_t call = 0; call < calls; ++call) {
        if (spans[call] <= limit) {
            ++kept.calls;
            kept.ticks += spans[call];
        }
    }
    return kept;
}

void measure(const RunnerBuffers& buffers, const char* path) {
    const std::uint64_t start_ticks = read_cycles_fenced();
    const std::int64_t start_time = monotonic_nanoseconds();
    const Plan plan = read_plan(path);
    std::uint32_t most_calls = 1;
    for (const Slot& slot : plan.slots) {
        for (const Block& block : slot.blocks) {
            most_calls = std::max(most_calls, block.calls);
        }
    }
    std::vector<std::uint32_t> spans(most_calls);
    RunnerBuffers counted = buffers;
    counted.spans = spans.data();
    const std::size_t slots = plan.slots.size();
    std::size_t run = 0;
    for (; run < slots; ++run) {
        const Slot& slot = plan.slots[run];
        const double elapsed = static_cast<double>(monotonic_nanoseconds() - start_time) * 1e-9;
        if (elapsed + slot.expected_seconds > plan.deadline_seconds) {
            put("stopped %zu\n", run);
            break;
        }
        for (const Block& block : slot.blocks) {
            const CopyEntry& entry = copy_at(block.copy);
            const std::uint64_t started = read_cycles_fenced() - start_ticks;
            std::uint64_t ticks = 0;
            if (block.warm_up_calls > 0) {
                timed(entry, buffers, block.row, block.copy, block.warm_up_calls, block.spin_ticks,
                      &ticks);
            }
            timed(entry, counted, block.row, block.copy, block.calls, block.spin_ticks, &ticks);
            const std::uint64_t empty_ticks = entry.empty_spans(plan.empty_spans);
            const Kept kept = kept_calls(spans, block.calls);
            put("block %zu %u %llu %u %llu %u %llu %llu %u %llu\n", run, block.row,
                static_cast<unsigned long long>(block.copy), block.calls,
                static_cast<unsigned long long>(ticks), plan.empty_spans,
                static_cast<unsigned long long>(empty_ticks),
                static_cast<unsigned long long>(started), kept.calls,
                static_cast<unsigned long long>(kept.ticks));
        }
        // Written between slots, never inside a block's calls.
        put("slot %zu of %zu\n", run + 1, slots);
        flush();
    }
    put("done %zu %lld\n", run, static_cast<long long>(monotonic_nanoseconds() - start_time));
}

// A count or a copy given on the command line: a plain decimal no larger than `largest`.
std::uint64_t argument(const char* word, std::uint64_t largest, const char* what) {
    const std::string text = word;
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos ||
        (text.size() > 1 && text[0] == '0')) {
        fail(std::string("the ") + what + " is not a number: '" + text + "'");
    }
    const std::uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > largest) {
        fail(std::string("the ") + what + " is out of range: " + text);
    }
    return value;
}

}  // namespace

// The count mode's three stretches of every row, each a function of its own that callgrind dumps
// its profile after: out of line, and of C linkage so that their names are these. A row's calls
// with no call is its preparation alone.
extern "C" void ccbench_row_warm_up(const RunnerBuffers* buffers, std::uint64_t copy,
                                    std::uint32_t row, std::uint32_t calls);
extern "C" void ccbench_row_prepared(const RunnerBuffers* buffers, std::uint64_t copy,
                                     std::uint32_t row);
extern "C" void ccbench_row_counted(const RunnerBuffers* buffers, std::uint64_t copy,
                                    std::uint32_t row, std::uint32_t calls);

extern "C" __attribute__((noinline)) void ccbench_row_warm_up(const RunnerBuffers* buffers,
                                                              std::uint64_t copy, std::uint32_t row,
                                                              std::uint32_t calls) {
    std::uint64_t ticks = 0;
    timed(copy_at(copy), *buffers, row, copy, calls, 0, &ticks);
    // Kept a call of its own: its return is what dumps the part.
    asm volatile("" ::: "memory");
}

extern "C" __attribute__((noinline)) void ccbench_row_prepared(const RunnerBuffers* buffers,
                                                               std::uint64_t copy,
                                                               std::uint32_t row) {
    std::uint64_t ticks = 0;
    timed(copy_at(copy), *buffers, row, copy, 0, 0, &ticks);
    asm volatile("" ::: "memory");
}

extern "C" __attribute__((noinline)) void ccbench_row_counted(const RunnerBuffers* buffers,
                                                              std::uint64_t copy, std::uint32_t row,
                                                              std::uint32_t calls) {
    std::uint64_t ticks = 0;
    timed(copy_at(copy), *buffers, row, copy, calls, 0, &ticks);
    asm volatile("" ::: "memory");
}

namespace {

void count(const RunnerBuffers& buffers, char** words) {
    const std::uint64_t copy = argument(words[0], ccbench_runner_copy_count - 1, "copy");
    const auto warm_up = static_cast<std::uint32_t>(argument(words[1], 1u << 20, "warm-up calls"));
    const auto calls = static_cast<std::uint32_t>(argument(words[2], 1u << 20, "counted calls"));
    if (calls == 0) {
        fail("the counted calls must be at least 1");
    }
    for (std::uint32_t row = 0; row < runner_rows; ++row) {
        ccbench_row_warm_up(&buffers, copy, row, warm_up);
        ccbench_row_prepared(&buffers, copy, row);
        ccbench_row_counted(&buffers, copy, row, calls);
        put("counted %u %u\n", row, calls);
    }
    put("done\n");
}

void sample(const RunnerBuffers& buffers, int words, char** word) {
    const auto stretch = static_cast<std::int64_t>(
        argument(word[0], 60ull * 1000 * 1000 * 1000, "stretch's nanoseconds"));
    const std::uint64_t rounds = argument(word[1], 1000, "number of rounds");
    std::vector<std::uint64_t> copies;
    for (int index = 2; index < words; ++index) {
        copies.push_back(argument(word[index], ccbench_runner_copy_count - 1, "copy"));
    }
    // Each row's calls per block, doubled until a block takes a sixteenth of a stretch: the
    // preparation before a block's calls (a fill, the sort's input) then takes little of it.
    std::vector<std::uint32_t> block_calls(runner_rows * copies.size(), 1);
    const std::int64_t started = monotonic_nanoseconds();
    for (std::uint64_t round = 0; round < rounds; ++round) {
        for (std::uint32_t row = 0; row < runner_rows; ++row) {
            for (std::size_t index = 0; index < copies.size(); ++index) {
                const std::uint64_t copy = copies[index];
                std::uint32_t& calls = block_calls[row * copies.size() + index];
                std::uint64_t stretch_calls = 0;
                std::uint64_t stretch_ticks = 0;
                const std::int64_t start = monotonic_nanoseconds();
                std::int64_t now = start;
                while (now - start < stretch) {
                    std::uint64_t ticks = 0;
                    timed(copy_at(copy), buffers, row, copy, calls, 0, &ticks);
                    stretch_calls += calls;
                    stretch_ticks += ticks;
                    const std::int64_t before = now;
                    now = monotonic_nanoseconds();
                    if ((now - before) * 16 < stretch && calls < (1u << 24)) {
                        calls *= 2;
                    }
                }
                const std::uint64_t empty_ticks = copy_at(copy).empty_spans(sampled_empty_spans);
                put("sampled %u %llu %llu %llu %u %llu %lld %lld\n", row,
                    static_cast<unsigned long long>(copy),
                    static_cast<unsigned long long>(stretch_calls),
                    static_cast<unsigned long long>(stretch_ticks), sampled_empty_spans,
                    static_cast<unsigned long long>(empty_ticks), static_cast<long long>(start),
                    static_cast<long long>(now));
            }
        }
    }
    put("done %lld\n", static_cast<long long>(monotonic_nanoseconds() - started));
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(handle_out_of_memory);
    check_table();
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (!((mode == "check" || mode == "calibrate") && argc == 2) &&
        !(mode == "measure" && argc == 3) && !(mode == "count" && argc == 5) &&
        !(mode == "sample" && argc >= 5)) {
        fail(
            "usage: runner check | calibrate | measure <plan file> | count <copy> <warm-up calls> "
            "<calls> | sample <stretch nanoseconds> <rounds> <copy>...");
    }
    RunnerBuffers buffers{new Element[buffer_elements], new Element[buffer_elements],
                          new char[digit_bytes], nullptr};
    if (mode == "check") {
        run_checks(buffers);
    } else if (mode == "calibrate") {
        calibrate(buffers);
    } else if (mode == "count") {
        count(buffers, argv + 2);
    } else if (mode == "sample") {
        sample(buffers, argc - 2, argv + 2);
    } else {
        measure(buffers, argv[2]);
    }
    flush();
    delete[] buffers.work;
    delete[] buffers.master;
    delete[] buffers.digits;
    return 0;
}
