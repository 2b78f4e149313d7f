#pragma once
// One piece of work measured in a fresh process of the benchmark program, so that its resident
// memory is that of a host that has just loaded the library and done nothing else.
//
// The child prints one line of figures on standard output; the parent reads it.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct child_figures {
    double work_seconds = 0;  ///< the library call alone, timed inside the child
    double wall_seconds = 0;  ///< the child's whole run, start and library load included
    long long idle_kib = 0;   ///< resident just before the call
    long long peak_kib = 0;   ///< the most resident during the call
    long long after_kib = 0;  ///< resident just after the call
};

/// The child's side. `args` after the program name:
///   request DOCUMENT_FILE ANSWER_FILE: a local "pvl" request with the document of that file,
///     whose answer is written to ANSWER_FILE;
///   upload CONTENT_TYPE LENGTH: an upload of LENGTH bytes from standard input.
/// Returns the exit status: 0 after printing the figures, 2 for arguments it does not know.
int run_measuring_child(const std::vector<std::string>& args);

/// The parent's side: runs `self` with `args` as a measuring child, feeding its standard input
/// from `feed` when given. Throws std::runtime_error when the child fails.
child_figures measure_in_child(const std::string& self, const std::vector<std::string>& args,
                               const std::function<void(int, pid_t)>& feed = {});

/// As `measure_in_child`, with the file `input_file` as the child's standard input.
child_figures measure_in_child_reading(const std::string& self,
                                       const std::vector<std::string>& args,
                                       const std::string& input_file);

}  // namespace bench
