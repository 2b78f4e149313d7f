#pragma once
// One line of the benchmark's table, and the texts that fill it.

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct figure {
    std::string work;       ///< what was measured: "upload of 1 GiB, time"
    std::string measured;   ///< the library's figure
    std::string yardstick;  ///< the yardstick's figure from the same run; "" when there is none
    std::optional<double> ratio;  ///< measured over yardstick, when both are times
    std::string ceiling;          ///< the most the figure may be
    bool within = false;          ///< whether the figure keeps to its ceiling
    bool was_measured = true;     ///< false when the work could not be measured
};

/// Repeated results of one measurement.
struct samples {
    std::vector<double> values;
    double best() const;     ///< the smallest; 0 when there is none
    double largest() const;  ///< the largest; 0 when there is none
};

/// A time against a tool's time, within `ceiling_ratio` times it.
figure time_figure(const std::string& work, const samples& library, const std::string& tool,
                   const samples& yardstick, double ceiling_ratio);

/// A time per item (the samples are per item) against a tool's, within `ceiling_ms` per item.
figure per_item_time_figure(const std::string& work, const samples& library,
                            const std::string& tool, const samples& yardstick, double ceiling_ms);

/// A time against a tool's time, within `ceiling_seconds`.
figure total_time_figure(const std::string& work, const samples& library, const std::string& tool,
                         const samples& yardstick, double ceiling_seconds);

/// Memory above the idle process, within `ceiling_mib`.
figure memory_figure(const std::string& work, long long above_idle_kib, double ceiling_mib);

/// A figure that could not be measured, with the reason.
figure failed_figure(const std::string& work, const std::string& reason);

/// Prints the table on standard output, one row per figure.
void print_report(const std::vector<figure>& figures);

/// "12.3 MiB".
std::string mib_text(long long kib);

}  // namespace bench
