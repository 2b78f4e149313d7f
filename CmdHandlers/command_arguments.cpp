#include "CmdHandlers/command_arguments.h"

#include <qvagent/Transaction.h>

#include <string_view>

command_arguments::command_arguments(const Transaction& transaction) : transaction_(transaction) {
    std::string_view ignored;  // counted without a copy of any
    while (transaction.getRequestParam(count_, ignored)) ++count_;
    // The pipeline takes the closing pair from a remote list only when it has three or more.
    arguments_ = !transaction.isLocalTransaction() && count_ >= 3 ? count_ - 2 : count_;
}

std::optional<std::string> command_arguments::argument(int index) const {
    if (index >= arguments_) return std::nullopt;
    return field(index);
}

std::optional<std::string_view> command_arguments::argument_view(int index) const {
    std::string_view value;
    if (index >= arguments_ || !transaction_.getRequestParam(index, value)) return std::nullopt;
    return value;
}

std::optional<std::string> command_arguments::field(int index) const {
    std::string value;
    if (!transaction_.getRequestParam(index, value)) return std::nullopt;
    return value;
}

bool command_arguments::is_auth_field(int index) const {
    return arguments_ != count_ && index == count_ - 2;
}

std::string trimmed(const std::string& text) {
    static const char white_space[] = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(white_space);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(white_space) - first + 1);
}
