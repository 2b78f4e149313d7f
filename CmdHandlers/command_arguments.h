#pragma once
// The arguments of a request, read from its transaction's request parameters.
//
// A remote request ends its list with the base64 auth info and the callback address. Those two
// entries are no arguments: read as one, the caller's password would be logged or stored as a
// user name. So `argument` sees them as missing, and only `field` (for the few places where a
// peer relies on the whole list) reads them. The object borrows the transaction; one thread.

#include <optional>
#include <string>
#include <string_view>

class Transaction;

class command_arguments {
  public:
    explicit command_arguments(const Transaction& transaction);

    /// Request parameter `index` when it is an argument; nothing for a missing index and for
    /// the two closing entries of a remote request.
    std::optional<std::string> argument(int index) const;
    /// The same without a copy, valid while the transaction's parameters stand: for an argument
    /// as large as a whole document.
    std::optional<std::string_view> argument_view(int index) const;
    /// Request parameter `index` as the list stands, closing entries included.
    std::optional<std::string> field(int index) const;
    /// Whether `index` is the entry that holds the remote caller's auth info.
    bool is_auth_field(int index) const;

  private:
    const Transaction& transaction_;
    int count_ = 0;      // request parameters in all
    int arguments_ = 0;  // of which arguments
};

/// `text` without the space, tab, line feed, vertical tab, form feed and carriage return at
/// either end.
std::string trimmed(const std::string& text);
