#pragma once
// The words of qvagentd: each one a thin call of a library entry point.
//
// Each takes the arguments after its word and returns the process's exit status: 0, or 1 when
// the library refused or failed the request (after a line on standard error). Wrong arguments
// throw usage_error before the library is called. Everything runs on the calling thread; what
// the library throws passes through.

#include <stdexcept>
#include <string>
#include <vector>

using arguments = std::vector<std::string>;

/// Arguments that do not fit the word; main prints the text and the way to the help.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int serve_word(const arguments& args);
int local_word(const arguments& args);
int upload_word(const arguments& args);
int validate_word(const arguments& args);
int discovery_word(const arguments& args);
int description_word(const arguments& args);
int origin_word(const arguments& args);
int start_server_word(const arguments& args);

/// Writes `text` to standard output, ending it with a line feed when it has none.
void print_answer(const std::string& text);
