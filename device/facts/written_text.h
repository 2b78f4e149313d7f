#pragma once
// A device's text as a document writes it, escaped, with the places where it may be shortened:
// after each whole character or escape, never inside one, so that a shortened text still reads
// as the start of the same text. The documents that the device serves have a size limit, and a
// name from the settings may be longer than all of it. Pure; any thread.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace HVS {

class written_text {
  public:
    /// Appends the written form of one character (or its escape).
    void append(std::string_view piece) {
        text_.append(piece);
        ends_.push_back(text_.size());
    }
    std::size_t size() const { return text_.size(); }

    /// The longest start of the text that holds at most `most` bytes and ends after a whole
    /// character or escape.
    std::string_view start(std::size_t most) const;

  private:
    std::string text_;
    std::vector<std::size_t> ends_;  // ascending
};

/// Calls `visit` with each character of the well-formed UTF-8 `text`, all its bytes at once.
template <typename Visit>
void for_each_character(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        visit(text.substr(0, length));
        text.remove_prefix(std::min(length, text.size()));
    }
}

/// One text of a document and the number of times the document writes it.
struct text_use {
    const written_text& text;
    std::size_t times;
};

/// The texts, each shortened so that all of them together, every use counted, take at most
/// `room` bytes. The longest are shortened first, all to about one length, so that a long name
/// takes nothing from the short texts beside it.
std::vector<std::string_view> fit_texts(const std::vector<text_use>& uses, std::size_t room);

}  // namespace HVS
