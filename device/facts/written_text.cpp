// A device's text as a document writes it, shortened only between whole characters.

#include "device/facts/written_text.h"

#include <algorithm>

namespace HVS {

std::string_view written_text::start(std::size_t most) const {
    if (text_.size() <= most) return text_;
    const auto past = std::upper_bound(ends_.begin(), ends_.end(), most);
    return std::string_view(text_).substr(0, past == ends_.begin() ? 0 : *(past - 1));
}

namespace {

// The bytes that the texts take when each is shortened to at most `length` bytes.
std::size_t size_at(const std::vector<text_use>& uses, std::size_t length) {
    std::size_t total = 0;
    for (const auto& use : uses) total += use.times * std::min(use.text.size(), length);
    return total;
}

}  // namespace

std::vector<std::string_view> fit_texts(const std::vector<text_use>& uses, std::size_t room) {
    // The greatest common length at which they fit, found by halving; each text is then cut at
    // its last boundary within that length, which can only make it smaller.
    std::size_t fits = 0, too_long = 1;
    for (const auto& use : uses) too_long = std::max(too_long, use.text.size() + 1);
    if (size_at(uses, too_long) <= room) fits = too_long;
    while (too_long - fits > 1) {
        const std::size_t middle = fits + (too_long - fits) / 2;
        (size_at(uses, middle) <= room ? fits : too_long) = middle;
    }
    std::vector<std::string_view> fitted;
    for (const auto& use : uses) fitted.push_back(use.text.start(fits));
    return fitted;
}

}  // namespace HVS
