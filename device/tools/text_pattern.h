#pragma once
// Searching tool output for a fixed pattern in time linear in the output.
//
// A backtracking matcher can take time exponential in the text on ordinary output (a run of blank
// lines or padding where a pattern allows white space in several places) and then gives up with
// an exception. This matcher runs every alternative of the pattern in step over the text (a Pike
// machine), so a search costs at most text length times pattern size, never throws, and still
// finds the very match, with the very groups, that a Perl-style backtracking matcher finds: the
// leftmost one, preferring greedy or lazy repeats the same way.
//
// The syntax is the subset of Perl syntax that the tool parsers use: literal characters, "\"
// escapes of punctuation, the classes "\d \D \s \S \w \W" (ASCII, as in the classic locale),
// bracket classes with ranges and those escapes, "(...)" groups, "^" (start of the text or of a
// line: after "\n", "\f", or "\r" not followed by "\n"), and the repeats "*", "+", "?" and "{n}",
// each greedy or lazy (followed by "?"). Bytes are read as unsigned.

#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

namespace HVS {

/// One match: `groups[0]` the whole match, `groups[n]` group n; views into the searched text.
/// A group that took no part in the match is a view with a null data pointer.
struct pattern_match {
    std::vector<std::string_view> groups;
    std::string_view text;  ///< the searched text

    /// Where group `n` begins and ends, as offsets into the searched text (it took part).
    std::size_t begin(std::size_t n) const {
        return static_cast<std::size_t>(groups[n].data() - text.data());
    }
    std::size_t end(std::size_t n) const { return begin(n) + groups[n].size(); }
};

class text_pattern {
  public:
    /// Compiles `pattern`. Throws `std::invalid_argument` for syntax outside the subset: meant for
    /// the fixed patterns of the program, compiled once. A parser keeps its pattern made with
    /// `new` and never destroyed: a worker may still search with it while the process runs its
    /// exit handlers.
    explicit text_pattern(std::string_view pattern);

    /// The leftmost match in `text` (whose first byte counts as the start of a line), or none.
    /// Const and free of shared state: safe from several threads at once.
    [[nodiscard]] std::optional<pattern_match> search(std::string_view text) const;

    struct instruction;

  private:
    std::vector<instruction> program_;
    std::vector<std::bitset<256>> sets_;
    std::size_t group_count_ = 1;
    /// The bytes a match can begin with; none when a match can be empty and so begin anywhere.
    std::optional<std::bitset<256>> first_bytes_;
};

struct text_pattern::instruction {
    enum class kind { set, split, jump, save, line_start, match } what;
    std::size_t first = 0;   ///< set: index into the sets; split, jump: target; save: slot
    std::size_t second = 0;  ///< split: the target tried after `first`
};

}  // namespace HVS
