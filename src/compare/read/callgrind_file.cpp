#include "callgrind_file.h"

#include <tuple>
#include <utility>

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (is_space(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The next word of `text`, which loses it and the spaces before it.
std::string_view next_word(std::string_view& text) {
    text = trimmed(text);
    std::size_t end = 0;
    while (end < text.size() && !is_space(text[end])) {
        ++end;
    }
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// A decimal or "0x" hexadecimal number that fits in 64 bits, and nothing else.
bool parse_number(std::string_view text, std::uint64_t& value) {
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        if (value > (UINT64_MAX - digit) / base) {
            return false;
        }
        value = value * base + digit;
    }
    return true;
}

// The kinds of position each cost line starts with, from "positions:".
bool parse_positions(std::string_view text, std::vector<std::string>& kinds) {
    kinds.clear();
    const std::string_view order[] = {"instr", "bb", "line"};
    std::size_t next = 0;
    for (std::string_view word = next_word(text); !word.empty(); word = next_word(text)) {
        while (next < 3 && order[next] != word) {
            ++next;
        }
        if (next == 3) {
            return false;  // unknown, repeated or out of order
        }
        kinds.emplace_back(word);
        ++next;
    }
    return !kinds.empty();
}

// Where the reading is: the part being filled and what the lines before said about the next.
struct Reader {
    Reader(CallgrindProfile& target, CutShort cut)
        : profile(target), whole(cut == CutShort::refused) {}
    CallgrindProfile& profile;
    const bool whole;  // every part must end with its "totals:" line
    CallgrindPart* part = nullptr;
    bool part_has_body = false;
    bool part_has_events = false;
    bool part_has_totals = false;                // its "totals:" line, which ends it, has been read
    std::vector<std::string> positions{"line"};  // the default without a "positions:" line
    std::size_t instr = none;                    // which position is the instruction address
    std::vector<std::uint64_t> last;             // the positions of the last cost line
    // The names of "(id)" references: objects (ob, cob), files (fl, fi, fe, cfi, cfl) and
    // functions (fn, cfn) each count their own ids.
    std::map<std::uint64_t, std::string> object_names, file_names, function_names;
    std::string object;                        // ob=
    std::size_t function = none;               // fn=, index into the part's functions
    std::optional<std::string> callee_object;  // cob=, for the next call only
    std::optional<std::string> callee;         // cfn=
    // After "calls=": the count, waiting for the line that gives the call site and its cost.
    std::optional<std::uint64_t> call_count;
    bool after_jump = false;  // after "jump=" or "jcnd=": a line with the jump's position follows
    std::map<std::pair<std::string, std::string>, std::size_t> function_index;
    std::map<std::tuple<std::size_t, std::uint64_t, std::size_t>, std::size_t> call_index;
};

// callgrind ends every part with its "totals:" line: one without it was cut short.
Failure without_totals(const CallgrindPart& part) {
    return failure("cut short: part " + std::to_string(part.number) +
                   " ends without its \"totals:\" line");
}

void start_part(Reader& reader) {
    reader.profile.parts.emplace_back();
    reader.part = &reader.profile.parts.back();
    reader.part->number = static_cast<unsigned>(reader.profile.parts.size());
    reader.part_has_body = false;
    reader.part_has_events = false;
    reader.part_has_totals = false;
    reader.positions = {"line"};
    reader.instr = none;
    reader.last.assign(1, 0);
    reader.function = none;
    reader.callee_object.reset();
    reader.callee.reset();
    reader.function_index.clear();
    reader.call_index.clear();
}

std::size_t function_at(Reader& reader, const std::string& object, const std::string& name) {
    const auto key = std::make_pair(object, name);
    const auto found = reader.function_index.find(key);
    if (found != reader.function_index.end()) {
        return found->second;
    }
    CallgrindFunction function;
    function.object = object;
    function.name = name;
    function.self.assign(reader.part->events.size(), 0);
    reader.part->functions.push_back(std::move(function));
    reader.function_index.emplace(key, reader.part->functions.size() - 1);
    return reader.part->functions.size() - 1;
}

// "name", "(id) name" (which defines the id) or "(id)" (which uses it).
Result<std::string> resolve_name(std::string_view text,
                                 std::map<std::uint64_t, std::string>& names) {
    text = trimmed(text);
    if (text.size() < 2 || text[0] != '(' || text[1] < '0' || text[1] > '9') {
        return std::string(text);
    }
    const std::size_t close = text.find(')');
    std::uint64_t id = 0;
    if (close == std::string_view::npos || !parse_number(text.substr(1, close - 1), id)) {
        return failure("a malformed name id");
    }
    const std::string_view rest = trimmed(text.substr(close + 1));
    if (!rest.empty()) {
        names[id] = std::string(rest);
        return names[id];
    }
    const auto found = names.find(id);
    if (found == names.end()) {
        return failure("name id " + std::to_string(id) + " is used before it is defined");
    }
    return found->second;
}

// "ob=", "fn=", "cfn=", ...: what the next cost lines or the next call belong to.
Status read_position_name(Reader& reader, std::string_view kind, std::string_view value) {
    const bool object = kind == "ob" || kind == "cob";
    const bool function = kind == "fn" || kind == "cfn";
    auto& names = object     ? reader.object_names
                  : function ? reader.function_names
                             : reader.file_names;
    const Result<std::string> resolved = resolve_name(value, names);
    if (!resolved) {
        return failure(resolved.error());
    }
    const std::string& name = *resolved;
    if (kind == "ob") {
        reader.object = name;
    } else if (kind == "cob") {
        reader.callee_object = name;
    } else if (kind == "fn") {
        if (!reader.part_has_events) {
            return failure("a function before the \"events:\" line");
        }
        reader.part_has_body = true;
        reader.function = function_at(reader, reader.object, name);
        reader.callee.reset();
        reader.callee_object.reset();
    } else if (kind == "cfn") {
        reader.callee = name;
    }
    return {};  // source files (fl, fi, fe, cfi, cfl) name no cost of their own
}

// The positions a cost, call or jump line starts with, each absolute, relative to the last cost
// line's ("+3", "-30") or the same ("*"); `words` loses them.
bool read_positions(const Reader& reader, std::string_view& words,
                    std::vector<std::uint64_t>& positions) {
    positions.resize(reader.positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::string_view word = next_word(words);
        std::uint64_t value = 0;
        if (word == "*") {
            positions[i] = reader.last[i];
        } else if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
            if (!parse_number(word.substr(1), value)) {
                return false;
            }
            const bool forward = word[0] == '+';
            if (forward ? reader.last[i] > UINT64_MAX - value : reader.last[i] < value) {
                return false;
            }
            positions[i] = forward ? reader.last[i] + value : reader.last[i] - value;
        } else if (parse_number(word, value)) {
            positions[i] = value;
        } else {
            return false;
        }
    }
    return true;
}

Result<Costs> read_costs(const Reader& reader, std::string_view words) {
    Costs costs(reader.part->events.size(), 0);
    std::size_t count = 0;
    for (std::string_view word = next_word(words); !word.empty(); word = next_word(words)) {
        if (count == costs.size()) {
            return failure("more costs than events");
        }
        if (!parse_number(word, costs[count++])) {
            return failure("a malformed cost \"" + std::string(word.substr(0, 40)) + "\"");
        }
    }
    return costs;
}

// The line after "calls=": the call site and what the calls cost in all.
Status add_call(Reader& reader, std::uint64_t site, const Costs& inclusive) {
    if (!reader.callee) {
        return failure("a call without \"cfn=\"");
    }
    const std::string object = reader.callee_object.value_or(reader.object);
    const std::size_t callee = function_at(reader, object, *reader.callee);
    const auto key = std::make_tuple(reader.function, site, callee);
    auto found = reader.call_index.find(key);
    if (found == reader.call_index.end()) {
        CallgrindCall call;
        call.caller = reader.function;
        call.callee = callee;
        call.site = site;
        call.inclusive.assign(reader.part->events.size(), 0);
        reader.part->calls.push_back(std::move(call));
        found = reader.call_index.emplace(key, reader.part->calls.size() - 1).first;
    }
    CallgrindCall& call = reader.part->calls[found->second];
    reader.callee_object.reset();
    if (!add_to(call.count, *reader.call_count) || !add_costs(call.inclusive, inclusive)) {
        return failure("a call's count or cost overflows 64 bits");
    }
    return {};
}

// A line of positions and costs: a function's own cost, or a call's when it follows "calls=".
Status read_cost_line(Reader& reader, std::string_view line) {
    if (reader.function == none) {
        return failure("a cost line before any \"fn=\"");
    }
    std::vector<std::uint64_t> positions;
    if (!read_positions(reader, line, positions)) {
        return failure("a malformed position");
    }
    const Result<Costs> costs = read_costs(reader, line);
    if (!costs) {
        return failure(costs.error());
    }
    reader.last = positions;
    const std::uint64_t address = reader.instr == none ? 0 : positions[reader.instr];
    if (reader.call_count) {
        reader.after_jump = false;
        const Status added = add_call(reader, address, *costs);
        reader.call_count.reset();
        return added;
    }
    // The line after a jump gives the jump's source, without costs of its own.
    const bool jump_source = reader.after_jump && trimmed(line).empty();
    reader.after_jump = false;
    if (jump_source) {
        return {};
    }
    CallgrindFunction& function = reader.part->functions[reader.function];
    bool summed = add_costs(function.self, *costs) && add_costs(reader.part->totals, *costs);
    if (reader.instr != none) {
        summed = summed && add_costs(reader.part->instructions[reader.object][address], *costs);
    }
    return summed ? Status() : failure("a cost overflows 64 bits");
}

// "calls=COUNT TARGET", "jump=COUNT TARGET", "jcnd=EXECUTED/JUMPED TARGET" (also with a space
// for the slash): the target's positions are read and not kept, they move no later position.
Status read_association(Reader& reader, std::string_view kind, std::string_view value) {
    if (reader.function == none) {
        return failure("\"" + std::string(kind) + "=\" before any \"fn=\"");
    }
    std::string_view words = value;
    std::string_view count = next_word(words);
    std::uint64_t number = 0;
    const std::size_t slash = count.find('/');
    if (kind == "jcnd" && slash == std::string_view::npos) {
        std::uint64_t executed = 0;
        if (!parse_number(count, executed)) {
            return failure("a malformed count");
        }
        count = next_word(words);
    } else if (kind == "jcnd") {
        std::uint64_t executed = 0;
        if (!parse_number(count.substr(0, slash), executed)) {
            return failure("a malformed count");
        }
        count = count.substr(slash + 1);
    }
    std::vector<std::uint64_t> target;
    if (!parse_number(count, number) || !read_positions(reader, words, target) ||
        !trimmed(words).empty()) {
        return failure("a malformed \"" + std::string(kind) + "=\" line");
    }
    if (kind == "calls") {
        reader.call_count = number;
    } else {
        reader.after_jump = true;
    }
    return {};
}

Status read_events(Reader& reader, std::string_view value) {
    if (reader.part_has_events) {
        return failure("a second \"events:\" line in one part");
    }
    for (std::string_view word = next_word(value); !word.empty(); word = next_word(value)) {
        for (const std::string& known : reader.part->events) {
            if (known == word) {
                return failure("event " + std::string(word.substr(0, 40)) + " named twice");
            }
        }
        reader.part->events.emplace_back(word);
    }
    if (reader.part->events.empty()) {
        return failure("no events");
    }
    reader.part_has_events = true;
    reader.part->totals.assign(reader.part->events.size(), 0);
    return {};
}

// "totals:" must be the sum of every cost line of the part, as the format requires, and ends it:
// what follows is the next part's header.
Status check_totals(Reader& reader, std::string_view value) {
    if (!reader.part_has_events || reader.part_has_totals) {
        return failure("malformed totals");
    }
    const Result<Costs> totals = read_costs(reader, value);
    if (!totals) {
        return failure("malformed totals");
    }
    if (*totals != reader.part->totals) {
        return failure("the totals disagree with the costs: the file is damaged");
    }
    reader.part_has_totals = true;
    reader.part_has_body = true;
    return {};
}

// A "key: value" line of a part's header, or "totals:" at its end. Any other key after the body
// of a part begins the next part.
Status read_header(Reader& reader, std::string_view key, std::string_view value) {
    value = trimmed(value);
    if (key == "totals") {
        return check_totals(reader, value);
    }
    if (reader.part != nullptr && reader.part_has_body && reader.whole && !reader.part_has_totals) {
        return without_totals(*reader.part);
    }
    if (reader.part == nullptr || reader.part_has_body) {
        start_part(reader);
    }
    if (key == "version" && value != "1" && value != "0") {
        return failure("format version " + std::string(value.substr(0, 20)) + " is not supported");
    }
    std::uint64_t number = 0;
    if (key == "part") {
        if (!parse_number(value, number) || number == 0 || number > UINT32_MAX) {
            return failure("a malformed part number");
        }
        reader.part->number = static_cast<unsigned>(number);
    } else if (key == "cmd" && reader.profile.command.empty()) {
        reader.profile.command = std::string(value);
    } else if (key == "desc" && value.substr(0, 8) == "Trigger:") {
        reader.part->trigger = std::string(trimmed(value.substr(8)));
    } else if (key == "events") {
        return read_events(reader, value);
    } else if (key == "positions") {
        if (!parse_positions(value, reader.positions)) {
            return failure("malformed positions");
        }
        reader.last.assign(reader.positions.size(), 0);
        reader.instr = reader.positions[0] == "instr" ? 0 : none;
    }
    return {};  // the rest (creator, pid, summary, event descriptions) changes no cost
}

bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The key of a "key: value" or "name=value" line: letters, then digits or letters.
std::size_t key_length(std::string_view line) {
    if (line.empty() || !is_name_start(line[0])) {
        return 0;
    }
    std::size_t length = 1;
    while (length < line.size() &&
           (is_name_start(line[length]) || (line[length] >= '0' && line[length] <= '9'))) {
        ++length;
    }
    return length;
}

Status read_line(Reader& reader, std::string_view line) {
    line = trimmed(line);
    const std::size_t length = key_length(line);
    const char separator = length > 0 && length < line.size() ? line[length] : '\0';
    const bool cost_line = !line.empty() && line[0] != '#' && length == 0;
    if (reader.call_count && !cost_line) {
        return failure("a call without its cost line");
    }
    if (line.empty() || line[0] == '#') {
        return {};
    }
    if (!cost_line) {
        reader.after_jump = false;
    }
    // A key alone on its line ("fn", "totals", or any word) has no value and is no known line.
    const std::string_view key = line.substr(0, length);
    const std::string_view value = separator == '\0' ? std::string_view() : line.substr(length + 1);
    if (separator == ':') {
        return read_header(reader, key, value);
    }
    if (reader.part == nullptr || !reader.part_has_events) {
        return failure("a body line before the \"events:\" line");
    }
    if (reader.part_has_totals) {
        return failure("a body line after the part's \"totals:\" line");
    }
    if (separator == '=' && (key == "calls" || key == "jump" || key == "jcnd")) {
        return read_association(reader, key, value);
    }
    const std::string_view position_keys[] = {"ob",  "fl",  "fi",  "fe", "fn",
                                              "cob", "cfi", "cfl", "cfn"};
    for (const std::string_view kind : position_keys) {
        if (separator == '=' && key == kind) {
            return read_position_name(reader, key, value);
        }
    }
    if (length > 0) {
        return failure("an unknown line");
    }
    return read_cost_line(reader, line);
}

Status same_events(const CallgrindProfile& profile) {
    for (const CallgrindPart& part : profile.parts) {
        if (part.events != profile.parts.front().events) {
            return failure("part " + std::to_string(part.number) +
                           " counts other events than part " +
                           std::to_string(profile.parts.front().number));
        }
    }
    return {};
}

}  // namespace

Result<CallgrindProfile> parse_callgrind(std::string_view text, CutShort cut) {
    if (cut == CutShort::refused && !text.empty() && text.back() != '\n') {
        return failure("cut short: its last line has no newline");
    }
    CallgrindProfile profile;
    Reader reader(profile, cut);
    std::size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::string why;
        if (line.size() > callgrind_line_limit) {
            why = "longer than " + std::to_string(callgrind_line_limit) + " bytes";
        } else if (line.find('\0') != std::string_view::npos) {
            why = "a NUL byte: not a text file";
        } else {
            const Status read = read_line(reader, line);
            if (read) {
                continue;
            }
            why = read.error();
        }
        return failure("line " + std::to_string(line_number) + ": " + why);
    }
    if (reader.call_count) {
        return failure("the file ends after a call, without its cost line");
    }
    if (profile.parts.empty() || !reader.part_has_events) {
        return failure("no profile data (no \"events:\" line)");
    }
    const Status same = same_events(profile);
    if (!same) {
        return failure(same.error());
    }
    if (cut == CutShort::refused && !reader.part_has_totals) {
        return without_totals(profile.parts.back());
    }
    return profile;
}
