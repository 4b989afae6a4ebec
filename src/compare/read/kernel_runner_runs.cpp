#include "kernel_runner_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "child_process.h"
#include "report_format.h"
#include "temporary_folder.h"
#include "text.h"

namespace {

// A line of the runner's output is a few words and numbers; a copy's failure a short text.
constexpr std::size_t longest_line = 400;
const std::string plan_prefix = ".ccbench-plan.";

std::string copy_name(const KernelRunner& runner, std::size_t index,
                      const std::vector<std::string>& build_names) {
    const RunnerCopy& copy = runner.copies[index];
    const std::string build = copy.build < build_names.size()
                                  ? build_names[copy.build]
                                  : "build " + std::to_string(copy.build);
    return "copy " + std::to_string(copy.copy) + " of " + build;
}

// The lines of `text`, which must end with a line feed; none longer than longest_line.
Result<std::vector<std::string>> output_lines(const std::string& text) {
    if (!text.empty() && text.back() != '\n') {
        return failure("its output is cut short: " + quoted(text.substr(text.rfind('\n') + 1)));
    }
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end - at > longest_line) {
            return failure("its output has a line of " + std::to_string(end - at) + " bytes");
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A decimal without sign or leading zeros that fits 64 bits.
bool read_number(const std::string& word, std::uint64_t& value) {
    if (word.empty() || word.size() > 20 ||
        word.find_first_not_of("0123456789") != std::string::npos ||
        (word.size() > 1 && word[0] == '0')) {
        return false;
    }
    value = 0;
    for (const char digit : word) {
        if (__builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, static_cast<unsigned>(digit - '0'), &value)) {
            return false;
        }
    }
    return true;
}

// The line's words when it is `keyword` and exactly `numbers` numbers, one space apart.
bool numbers_line(const std::string& line, const std::string& keyword, std::size_t numbers,
                  std::vector<std::uint64_t>& values) {
    const std::vector<std::string> words = split(line, ' ');
    if (words.size() != numbers + 1 || words[0] != keyword) {
        return false;
    }
    std::string joined = keyword;
    values.assign(numbers, 0);
    for (std::size_t index = 0; index < numbers; ++index) {
        if (!read_number(words[index + 1], values[index])) {
            return false;
        }
        joined += " " + words[index + 1];
    }
    return joined == line;
}

// A finished run of the runner that exited with 0, or what went wrong.
// `partial`, when set, receives what it printed before it failed.
Result<std::string> runner_output(const KernelRunner& runner, const std::vector<std::string>& argv,
                                  double timeout_seconds, std::size_t kept_bytes,
                                  const OutputWatcher& watch = {}, std::string* partial = nullptr) {
    std::vector<std::string> command = {runner.path};
    command.insert(command.end(), argv.begin(), argv.end());
    const std::string name = "the kernel runner's " + argv.front();
    Result<ChildProcess> process = start_process(command, {});
    if (!process) {
        return failure(name + " cannot be started: " + process.error());
    }
    Result<ProcessResult> result = process->finish(timeout_seconds, kept_bytes, watch);
    if (!result) {
        return failure(name + " cannot be waited for: " + result.error());
    }
    if (partial != nullptr) {
        *partial = result->out;
    }
    const std::string said = split(result->err, '\n').empty()
                                 ? ""
                                 : ", saying " + quoted(split(result->err, '\n').front());
    if (result->timed_out) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", timeout_seconds);
        return failure(name + " did not finish within " + limit + " s and was killed");
    }
    if (result->signal != 0) {
        return failure(name + " was ended by signal " + std::to_string(result->signal) + said);
    }
    if (result->exit_status != 0) {
        return failure(name + " exited with status " + std::to_string(result->exit_status) + said);
    }
    if (result->out_held_open || result->err_held_open) {
        return failure(name + " left a process behind that kept its output open");
    }
    return std::move(result->out);
}

Status check_plan(const KernelRunner& runner, const BlockPlan& plan) {
    if (!(plan.deadline_seconds > 0) || !std::isfinite(plan.deadline_seconds) ||
        plan.deadline_seconds > 1e5) {
        return failure("the plan's deadline must be a positive number of seconds");
    }
    if (plan.empty_spans > (1u << 20)) {
        return failure("the plan asks for more empty spans after a block than the runner times");
    }
    if (plan.slots.size() > (1u << 20)) {
        return failure("the plan has more slots than the runner reads");
    }
    for (const PlannedSlot& slot : plan.slots) {
        if (!(slot.expected_seconds >= 0) || !std::isfinite(slot.expected_seconds) ||
            slot.expected_seconds > 1e5) {
            return failure("a slot's expected seconds must be a number of seconds");
        }
        if (slot.blocks.size() > (1u << 16)) {
            return failure("a slot has more blocks than the runner reads");
        }
        for (const PlannedBlock& block : slot.blocks) {
            if (block.label >= label_count || block.copy >= runner.copies.size() ||
                block.calls == 0) {
                return failure(
                    "a block names a label or copy the runner does not have, or no "
                    "timed call");
            }
            if (block.spin_ticks > most_spin_ticks) {
                return failure(
                    "a block asks for more spin ticks after a call than the runner spins");
            }
        }
    }
    return {};
}

}  // namespace

Status check_kernel_runner(const KernelRunner& runner, const std::vector<std::string>& build_names,
                           double timeout_seconds) {
    std::string partial;
    Result<std::string> out =
        runner_output(runner, {"check"}, timeout_seconds, 1 << 20, {}, &partial);
    if (!out) {
        // The copies are checked in order, one line each: the one that did not finish is named.
        const std::size_t done =
            static_cast<std::size_t>(std::count(partial.begin(), partial.end(), '\n'));
        if (done < runner.copies.size() && partial.find(" failed ") == std::string::npos) {
            const std::size_t build = runner.copies[done].build;
            return failure((build < runner.archives.size() ? runner.archives[build] + ": " : "") +
                           out.error() + " in the check of " +
                           copy_name(runner, done, build_names));
        }
        return failure(out.error());
    }
    Result<std::vector<std::string>> lines = output_lines(*out);
    if (!lines) {
        return failure("the kernel runner's check: " + lines.error());
    }
    if (lines->size() != runner.copies.size()) {
        return failure("the kernel runner's check printed " + std::to_string(lines->size()) +
                       " lines for " + std::to_string(runner.copies.size()) + " copies");
    }
    for (std::size_t index = 0; index < lines->size(); ++index) {
        const std::string& line = (*lines)[index];
        const std::string start = "check " + std::to_string(index) + " ";
        const RunnerCopy& copy = runner.copies[index];
        if (line == start + "ok") {
            continue;
        }
        const std::string failed = start + "failed ";
        if (starts_with(line, failed) && line.size() > failed.size()) {
            const std::string archive =
                copy.build < runner.archives.size() ? runner.archives[copy.build] : "";
            // The copy's own words when they are plain text, else quoted.
            const std::string said = line.substr(failed.size());
            const bool plain = said.find_first_of("\"\\") == std::string::npos &&
                               quoted(said) == "\"" + said + "\"";
            return failure(archive + ": " + (plain ? said : quoted(said)) + " (" +
                           copy_name(runner, index, build_names) + ")");
        }
        return failure("the kernel runner's check printed " + quoted(line) + " for " +
                       copy_name(runner, index, build_names));
    }
    return {};
}

Result<RunnerCalibration> calibrate_kernel_runner(const KernelRunner& runner,
                                                  double timeout_seconds) {
    Result<std::string> out = runner_output(runner, {"calibrate"}, timeout_seconds, 1 << 20);
    if (!out) {
        return failure(out.error());
    }
    Result<std::vector<std::string>> lines = output_lines(*out);
    if (!lines) {
        return failure("the kernel runner's calibration: " + lines.error());
    }
    const std::size_t expected = 1 + runner.copies.size() * label_count;
    if (lines->size() != expected) {
        return failure("the kernel runner's calibration printed " + std::to_string(lines->size()) +
                       " lines, not " + std::to_string(expected));
    }
    std::vector<std::uint64_t> values;
    if (!numbers_line(lines->front(), "clock", 2, values) || values[0] == 0 || values[1] == 0) {
        return failure("the kernel runner's calibration began with " + quoted(lines->front()) +
                       ", not the clock's ticks and nanoseconds");
    }
    RunnerCalibration calibration;
    calibration.ticks_per_second =
        static_cast<double>(values[0]) / (static_cast<double>(values[1]) * 1e-9);
    calibration.ticks_per_call.resize(runner.copies.size());
    calibration.block_ticks_per_call.resize(runner.copies.size());
    calibration.entry_ticks.resize(runner.copies.size());
    for (std::size_t index = 1; index < lines->size(); ++index) {
        const std::size_t copy = (index - 1) / label_count;
        const std::size_t label = (index - 1) % label_count;
        const std::string& line = (*lines)[index];
        // The calls' spans lie inside the entry that made them.
        if (!numbers_line(line, "calibration", 6, values) || values[0] != copy ||
            values[1] != label || values[2] == 0 || values[5] < values[3]) {
            return failure("the kernel runner's calibration printed " + quoted(line) +
                           " where copy " + std::to_string(copy) + "'s " + report_labels[label] +
                           " should be");
        }
        const double calls = static_cast<double>(values[2]);
        const double span = static_cast<double>(values[3]) / calls;
        const double prepared = static_cast<double>(values[4]);
        const double entry = static_cast<double>(values[5]);
        calibration.ticks_per_call[copy][label] = span;
        // Never below the call's own span, should the entry with no call have been interrupted.
        calibration.block_ticks_per_call[copy][label] =
            std::max(span, (entry - std::min(prepared, entry)) / calls);
        calibration.entry_ticks[copy][label] = std::min(prepared, entry);
    }
    return calibration;
}

std::string plan_text(const BlockPlan& plan) {
    std::string text = "ccbench-kernel-plan 2\n";
    char number[64];
    std::snprintf(number, sizeof number, "%.17g", plan.deadline_seconds);
    text += std::string("deadline ") + number + " empty-spans " + std::to_string(plan.empty_spans) +
            " slots " + std::to_string(plan.slots.size()) + "\n";
    for (const PlannedSlot& slot : plan.slots) {
        std::snprintf(number, sizeof number, "%.17g", slot.expected_seconds);
        text += std::string("slot ") + number + " " + std::to_string(slot.blocks.size()) + "\n";
        for (const PlannedBlock& block : slot.blocks) {
            text += std::to_string(block.label) + " " + std::to_string(block.copy) + " " +
                    std::to_string(block.warm_up_calls) + " " + std::to_string(block.calls) + " " +
                    std::to_string(block.spin_ticks) + "\n";
        }
    }
    return text + "end\n";
}

Result<PlanResult> parse_plan_output(const std::string& out, const BlockPlan& plan) {
    Result<std::vector<std::string>> lines = output_lines(out);
    if (!lines) {
        return failure("the kernel runner's measurement: " + lines.error());
    }
    PlanResult result;
    std::size_t at = 0;
    auto wrong = [&](const std::string& expected) {
        const std::string line = at < lines->size() ? quoted((*lines)[at]) : "nothing";
        return failure("the kernel runner's measurement printed " + line + " where " + expected +
                       " should be (line " + std::to_string(at + 1) + ")");
    };
    std::vector<std::uint64_t> values;
    for (std::size_t slot = 0; slot < plan.slots.size(); ++slot) {
        if (at < lines->size() && numbers_line((*lines)[at], "stopped", 1, values)) {
            if (values[0] != slot) {
                return wrong("the slot it stopped at, " + std::to_string(slot));
            }
            result.stopped_at_deadline = true;
            ++at;
            break;
        }
        for (const PlannedBlock& block : plan.slots[slot].blocks) {
            const std::string expected = "slot " + std::to_string(slot) + "'s block of " +
                                         report_labels[block.label] + ", copy " +
                                         std::to_string(block.copy);
            if (at >= lines->size() || !numbers_line((*lines)[at], "block", 10, values) ||
                values[0] != slot || values[1] != block.label || values[2] != block.copy ||
                values[3] != block.calls || values[5] != plan.empty_spans ||
                values[4] > UINT64_MAX / 2 || values[6] > UINT64_MAX / 2 || values[8] == 0 ||
                values[8] > block.calls || values[9] > values[4]) {
                return wrong(expected);
            }
            MeasuredBlock measured;
            measured.slot = slot;
            measured.label = block.label;
            measured.copy = block.copy;
            measured.calls = block.calls;
            measured.ticks = values[4];
            measured.empty_spans = plan.empty_spans;
            measured.empty_ticks = values[6];
            measured.started = values[7];
            measured.kept_calls = static_cast<std::uint32_t>(values[8]);
            measured.kept_ticks = values[9];
            result.blocks.push_back(measured);
            ++at;
        }
        const std::string progress =
            "slot " + std::to_string(slot + 1) + " of " + std::to_string(plan.slots.size());
        if (at >= lines->size() || (*lines)[at] != progress) {
            return wrong(quoted(progress));
        }
        ++at;
        result.slots_run = slot + 1;
    }
    if (at >= lines->size() || !numbers_line((*lines)[at], "done", 2, values) ||
        values[0] != result.slots_run) {
        return wrong("\"done " + std::to_string(result.slots_run) + " <nanoseconds>\"");
    }
    result.seconds = static_cast<double>(values[1]) * 1e-9;
    ++at;
    if (at != lines->size()) {
        return wrong("the end of its output");
    }
    return result;
}

Result<PlanResult> run_block_plan(
    const KernelRunner& runner, const BlockPlan& plan,
    const std::function<void(std::size_t slots_done, std::size_t slots)>& progress) {
    const Status checked = check_plan(runner, plan);
    if (!checked) {
        return failure(checked.error());
    }
    remove_stale_folders(temporary_parent(), plan_prefix);
    TemporaryFolder folder;
    const Status made = folder.make(temporary_parent(), plan_prefix);
    if (!made) {
        return failure("no temporary folder for the kernel runner's plan: " + made.error());
    }
    const std::string path = folder.path() + "/plan.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::string text = plan_text(plan);
    const bool written =
        file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        return failure("the kernel runner's plan cannot be written to " + path);
    }
    // Room for every line the plan can make, at its longest.
    std::size_t blocks = 0;
    for (const PlannedSlot& slot : plan.slots) {
        blocks += slot.blocks.size();
    }
    const std::size_t kept = (blocks + 2 * plan.slots.size() + 4) * 200;
    // Progress from the lines "slot <done> of <slots>" as they arrive.
    std::size_t seen = 0;
    const OutputWatcher watch = [&](const std::string& out) {
        for (std::size_t end = out.find('\n', seen); end != std::string::npos;
             end = out.find('\n', seen)) {
            const std::string line = out.substr(seen, end - seen);
            seen = end + 1;
            std::vector<std::uint64_t> values;
            const std::vector<std::string> words = split(line, ' ');
            if (progress && words.size() == 4 && words[0] == "slot" && words[2] == "of") {
                std::uint64_t done = 0;
                if (read_number(words[1], done) && done <= plan.slots.size()) {
                    progress(static_cast<std::size_t>(done), plan.slots.size());
                }
            }
        }
    };
    Result<std::string> out =
        runner_output(runner, {"measure", path}, 2 * plan.deadline_seconds + 60, kept, watch);
    if (!out) {
        return failure(out.error());
    }
    return parse_plan_output(*out, plan);
}
