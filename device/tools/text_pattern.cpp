// The tool-output matcher, whose time is linear in the text searched.

#include "device/tools/text_pattern.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace HVS {
namespace {

using instruction = text_pattern::instruction;
using byte_set = std::bitset<256>;
constexpr std::size_t unset = std::numeric_limits<std::size_t>::max();
constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

unsigned byte_of(char c) { return static_cast<unsigned char>(c); }

byte_set range_set(unsigned low, unsigned high) {
    byte_set set;
    for (unsigned c = low; c <= high; ++c) set.set(c);
    return set;
}

// The classes of the classic locale, which is what the tools print in.
std::optional<byte_set> class_escape(char letter) {
    const byte_set digits = range_set('0', '9');
    byte_set space;
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) space.set(byte_of(c));
    byte_set word = digits | range_set('a', 'z') | range_set('A', 'Z');
    word.set('_');
    switch (letter) {
        case 'd':
            return digits;
        case 'D':
            return ~digits;
        case 's':
            return space;
        case 'S':
            return ~space;
        case 'w':
            return word;
        case 'W':
            return ~word;
        default:
            return std::nullopt;
    }
}

bool is_alphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One element of a sequence with its repeat count.
struct item {
    enum class kind { set, line_start, group } what = kind::set;
    byte_set set;
    std::size_t group = 0;
    std::vector<item> children;
    std::size_t min = 1;
    std::size_t max = 1;
    bool lazy = false;
};

class pattern_parser {
  public:
    explicit pattern_parser(std::string_view pattern) : pattern_(pattern) {}

    std::vector<item> parse() {
        auto items = sequence();
        if (!at_end()) fail("unbalanced \")\"");
        return items;
    }
    std::size_t group_count() const { return groups_ + 1; }

  private:
    [[noreturn]] void fail(const char* what) const {
        throw std::invalid_argument("pattern \"" + std::string(pattern_) + "\": " + what + " at " +
                                    std::to_string(position_));
    }
    bool at_end() const { return position_ == pattern_.size(); }
    char peek() const { return pattern_[position_]; }
    char take() {
        if (at_end()) fail("unexpected end");
        return pattern_[position_++];
    }

    std::vector<item> sequence() {
        std::vector<item> items;
        while (!at_end() && peek() != ')') {
            items.push_back(atom());
            repeat(items.back());
        }
        return items;
    }

    item atom() {
        item atom;
        const char c = take();
        switch (c) {
            case '(':
                atom.what = item::kind::group;
                atom.group = ++groups_;
                atom.children = sequence();
                if (take() != ')') fail("missing \")\"");
                return atom;
            case '[':
                atom.set = bracket();
                return atom;
            case '^':
                atom.what = item::kind::line_start;
                return atom;
            case '\\': {
                const char letter = take();
                if (const auto set = class_escape(letter)) {
                    atom.set = *set;
                } else if (is_alphanumeric(letter)) {
                    fail("unknown escape");
                } else {
                    atom.set.set(byte_of(letter));
                }
                return atom;
            }
            case '*':
            case '+':
            case '?':
            case '{':
            case '|':
            case '.':
            case '$':
                fail("unsupported syntax");
            default:
                atom.set.set(byte_of(c));
                return atom;
        }
    }

    // A character of a bracket class that can end a range: plain or escaped punctuation.
    std::optional<unsigned> bracket_character() {
        if (peek() != '\\') return byte_of(take());
        const char letter = pattern_[position_ + 1];
        if (class_escape(letter)) return std::nullopt;
        if (is_alphanumeric(letter)) fail("unknown escape");
        position_ += 2;
        return byte_of(letter);
    }

    byte_set bracket() {
        byte_set set;
        const bool negated = !at_end() && peek() == '^';
        if (negated) ++position_;
        bool first = true;
        for (;;) {
            if (at_end()) fail("missing \"]\"");
            if (peek() == ']' && !first) break;
            first = false;
            if (position_ + 1 >= pattern_.size()) fail("missing \"]\"");
            const auto low = bracket_character();
            if (!low) {
                ++position_;
                set |= *class_escape(take());
                continue;
            }
            const bool range =
                position_ + 1 < pattern_.size() && peek() == '-' && pattern_[position_ + 1] != ']';
            if (!range) {
                set.set(*low);
                continue;
            }
            ++position_;
            const auto high = bracket_character();
            if (!high || *high < *low) fail("bad range");
            set |= range_set(*low, *high);
        }
        ++position_;
        return negated ? ~set : set;
    }

    void repeat(item& atom) {
        if (at_end()) return;
        switch (peek()) {
            case '*':
                atom.min = 0, atom.max = unbounded;
                break;
            case '+':
                atom.min = 1, atom.max = unbounded;
                break;
            case '?':
                atom.min = 0, atom.max = 1;
                break;
            case '{': {
                ++position_;
                std::size_t count = 0;
                while (!at_end() && peek() >= '0' && peek() <= '9') {
                    count = count * 10 + static_cast<std::size_t>(take() - '0');
                    if (count > 1000) fail("repeat too large");
                }
                if (at_end() || peek() != '}') fail("unsupported repeat");
                atom.min = atom.max = count;
                break;
            }
            default:
                return;
        }
        ++position_;
        if (!at_end() && peek() == '?') {
            atom.lazy = true;
            ++position_;
        }
    }

    std::string_view pattern_;
    std::size_t position_ = 0;
    std::size_t groups_ = 0;
};

class code_generator {
  public:
    code_generator(std::vector<instruction>& program, std::vector<byte_set>& sets)
        : program_(program), sets_(sets) {}

    void items(const std::vector<item>& sequence) {
        for (const auto& element : sequence) repeated(element);
    }

    std::size_t emit(instruction::kind what, std::size_t first = 0, std::size_t second = 0) {
        program_.push_back({what, first, second});
        return program_.size() - 1;
    }

  private:
    void repeated(const item& element) {
        for (std::size_t i = 0; i < element.min; ++i) once(element);
        if (element.max == unbounded) {
            const auto split = emit(instruction::kind::split);
            once(element);
            emit(instruction::kind::jump, split);
            prefer(split, element.lazy);
            return;
        }
        for (std::size_t i = element.min; i < element.max; ++i) {
            const auto split = emit(instruction::kind::split);
            once(element);
            prefer(split, element.lazy);
        }
    }

    // The split goes on into the repeated element first when greedy, past it first when lazy.
    void prefer(std::size_t split, bool lazy) {
        const std::size_t into = split + 1;
        const std::size_t past = program_.size();
        program_[split].first = lazy ? past : into;
        program_[split].second = lazy ? into : past;
    }

    void once(const item& element) {
        switch (element.what) {
            case item::kind::set:
                sets_.push_back(element.set);
                emit(instruction::kind::set, sets_.size() - 1);
                break;
            case item::kind::line_start:
                emit(instruction::kind::line_start);
                break;
            case item::kind::group:
                emit(instruction::kind::save, 2 * element.group);
                items(element.children);
                emit(instruction::kind::save, 2 * element.group + 1);
                break;
        }
    }

    std::vector<instruction>& program_;
    std::vector<byte_set>& sets_;
};

bool at_line_start(std::string_view text, std::size_t position) {
    if (position == 0) return true;
    const char before = text[position - 1];
    if (before == '\n' || before == '\f') return true;
    return before == '\r' && (position == text.size() || text[position] != '\n');
}

// The threads alive at one position, in priority order, each with its capture slots.
class thread_list {
  public:
    thread_list(std::size_t program_size, std::size_t slots)
        : slots_(slots), marks_(program_size, 0) {}

    void clear() {
        pcs_.clear();
        captures_.clear();
        ++generation_;
    }
    bool empty() const { return pcs_.empty(); }
    std::size_t size() const { return pcs_.size(); }
    std::size_t pc(std::size_t thread) const { return pcs_[thread]; }
    const std::size_t* captures(std::size_t thread) const {
        return captures_.data() + thread * slots_;
    }
    /// False when `pc` was reached already at this position, by a thread that takes precedence.
    bool mark(std::size_t pc) {
        if (marks_[pc] == generation_) return false;
        marks_[pc] = generation_;
        return true;
    }
    void push(std::size_t pc, const std::vector<std::size_t>& captures) {
        pcs_.push_back(pc);
        captures_.insert(captures_.end(), captures.begin(), captures.end());
    }

  private:
    std::size_t slots_;
    std::vector<std::size_t> pcs_;
    std::vector<std::size_t> captures_;
    std::vector<std::size_t> marks_;
    std::size_t generation_ = 1;
};

// The bytes with which a match can begin, or none when a match can also be empty. Assertions
// are passed over, which can only make the set larger than it need be.
std::optional<byte_set> first_bytes(const std::vector<instruction>& program,
                                    const std::vector<byte_set>& sets) {
    byte_set first;
    std::vector<bool> seen(program.size(), false);
    std::vector<std::size_t> pending = {0};
    while (!pending.empty()) {
        const std::size_t pc = pending.back();
        pending.pop_back();
        if (seen[pc]) continue;
        seen[pc] = true;
        const instruction& step = program[pc];
        switch (step.what) {
            case instruction::kind::set:
                first |= sets[step.first];
                break;
            case instruction::kind::match:
                return std::nullopt;
            case instruction::kind::jump:
                pending.push_back(step.first);
                break;
            case instruction::kind::split:
                pending.push_back(step.first);
                pending.push_back(step.second);
                break;
            case instruction::kind::save:
            case instruction::kind::line_start:
                pending.push_back(pc + 1);
                break;
        }
    }
    return first;
}

class pike_machine {
  public:
    pike_machine(const std::vector<instruction>& program, const std::vector<byte_set>& sets,
                 std::string_view text, const std::optional<byte_set>& first_bytes)
        : program_(program), sets_(sets), text_(text), first_bytes_(first_bytes) {}

    // Follows jumps, splits, saves and assertions from `pc` at `position`, in priority order,
    // and adds the threads that wait for a byte or have matched.
    void add(thread_list& list, std::size_t pc, std::vector<std::size_t>& captures,
             std::size_t position) const {
        if (!list.mark(pc)) return;
        const instruction& step = program_[pc];
        switch (step.what) {
            case instruction::kind::jump:
                add(list, step.first, captures, position);
                break;
            case instruction::kind::split:
                add(list, step.first, captures, position);
                add(list, step.second, captures, position);
                break;
            case instruction::kind::save: {
                const std::size_t kept = captures[step.first];
                captures[step.first] = position;
                add(list, pc + 1, captures, position);
                captures[step.first] = kept;
                break;
            }
            case instruction::kind::line_start:
                if (at_line_start(text_, position)) add(list, pc + 1, captures, position);
                break;
            case instruction::kind::set:
            case instruction::kind::match:
                list.push(pc, captures);
                break;
        }
    }

    std::optional<std::vector<std::size_t>> run(std::size_t slots) const {
        thread_list current(program_.size(), slots), next(program_.size(), slots);
        std::vector<std::size_t> captures(slots, unset);
        std::optional<std::vector<std::size_t>> matched;
        for (std::size_t position = 0; position <= text_.size(); ++position) {
            // With no thread alive, no match can begin before the next byte that may begin one.
            if (current.empty() && !matched && first_bytes_) {
                while (position < text_.size() && !(*first_bytes_)[byte_of(text_[position])]) {
                    ++position;
                }
                if (position == text_.size()) break;
            }
            // A thread that starts here yields to every thread that started earlier.
            if (!matched) {
                captures.assign(slots, unset);
                add(current, 0, captures, position);
            }
            if (current.empty() && matched) break;
            for (std::size_t thread = 0; thread < current.size(); ++thread) {
                const std::size_t pc = current.pc(thread);
                const std::size_t* slots_of = current.captures(thread);
                const instruction& step = program_[pc];
                if (step.what == instruction::kind::match) {
                    matched.emplace(slots_of, slots_of + slots);
                    break;  // the threads after this one have lower precedence
                }
                if (position < text_.size() && sets_[step.first][byte_of(text_[position])]) {
                    captures.assign(slots_of, slots_of + slots);
                    add(next, pc + 1, captures, position + 1);
                }
            }
            std::swap(current, next);
            next.clear();
        }
        return matched;
    }

  private:
    const std::vector<instruction>& program_;
    const std::vector<byte_set>& sets_;
    std::string_view text_;
    const std::optional<byte_set>& first_bytes_;
};

}  // namespace

text_pattern::text_pattern(std::string_view pattern) {
    pattern_parser parser(pattern);
    const auto items = parser.parse();
    group_count_ = parser.group_count();
    code_generator generator(program_, sets_);
    generator.emit(instruction::kind::save, 0);
    generator.items(items);
    generator.emit(instruction::kind::save, 1);
    generator.emit(instruction::kind::match);
    first_bytes_ = first_bytes(program_, sets_);
}

std::optional<pattern_match> text_pattern::search(std::string_view text) const {
    const auto slots = pike_machine(program_, sets_, text, first_bytes_).run(2 * group_count_);
    if (!slots) return std::nullopt;
    pattern_match match;
    match.text = text;
    for (std::size_t group = 0; group < group_count_; ++group) {
        const std::size_t begin = (*slots)[2 * group];
        const std::size_t end = (*slots)[2 * group + 1];
        if (begin == unset || end == unset) {
            match.groups.emplace_back();
        } else {
            match.groups.push_back(text.substr(begin, end - begin));
        }
    }
    return match;
}

}  // namespace HVS
