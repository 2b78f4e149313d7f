#include <algorithm>
#include <cstdio>
#include <iostream>

#include "figure.h"

namespace bench {
namespace {

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string seconds_text(double seconds) { return formatted("%.3f s", seconds); }

std::string milliseconds_text(double seconds) { return formatted("%.2f ms", seconds * 1000); }

struct column {
    const char* title;
    std::string (*cell)(const figure&);
};

const column columns[] = {
    {"work", [](const figure& f) { return f.work; }},
    {"qvagent", [](const figure& f) { return f.measured; }},
    {"yardstick",
     [](const figure& f) { return f.yardstick.empty() ? std::string("-") : f.yardstick; }},
    {"ratio",
     [](const figure& f) { return f.ratio ? formatted("%.2f", *f.ratio) : std::string("-"); }},
    {"at most", [](const figure& f) { return f.ceiling; }},
    {"",
     [](const figure& f) {
         return std::string(!f.was_measured ? "" : f.within ? "ok" : "MISSED");
     }},
};

void print_row(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::cout << cells[i] << std::string(widths[i] - cells[i].size() + 2, ' ');
    }
    std::cout << "\n";
}

}  // namespace

double samples::best() const {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double samples::largest() const {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

std::string mib_text(long long kib) {
    return formatted("%.1f MiB", static_cast<double>(kib) / 1024);
}

figure time_figure(const std::string& work, const samples& library, const std::string& tool,
                   const samples& yardstick, double ceiling_ratio) {
    const double ratio = yardstick.best() > 0 ? library.best() / yardstick.best() : 0;
    return {work,
            seconds_text(library.best()),
            tool + " " + seconds_text(yardstick.best()),
            ratio,
            formatted("%.2f times", ceiling_ratio),
            yardstick.best() > 0 && ratio <= ceiling_ratio};
}

figure per_item_time_figure(const std::string& work, const samples& library,
                            const std::string& tool, const samples& yardstick, double ceiling_ms) {
    figure made = time_figure(work, library, tool, yardstick, 0);
    made.measured = milliseconds_text(library.best());
    made.yardstick = tool + " " + milliseconds_text(yardstick.best());
    made.ceiling = formatted("%.0f ms", ceiling_ms);
    made.within = library.best() * 1000 <= ceiling_ms;
    return made;
}

figure total_time_figure(const std::string& work, const samples& library, const std::string& tool,
                         const samples& yardstick, double ceiling_seconds) {
    figure made = time_figure(work, library, tool, yardstick, 0);
    made.ceiling = seconds_text(ceiling_seconds);
    made.within = library.best() <= ceiling_seconds;
    return made;
}

figure memory_figure(const std::string& work, long long above_idle_kib, double ceiling_mib) {
    return {work,
            mib_text(above_idle_kib),
            "",
            std::nullopt,
            formatted("%.0f MiB", ceiling_mib),
            static_cast<double>(above_idle_kib) <= ceiling_mib * 1024};
}

figure failed_figure(const std::string& work, const std::string& reason) {
    return {work, "not measured: " + reason, "", std::nullopt, "", false, false};
}

void print_report(const std::vector<figure>& figures) {
    std::vector<std::vector<std::string>> rows{{}};
    for (const auto& c : columns) rows.front().push_back(c.title);
    for (const auto& f : figures) {
        rows.emplace_back();
        for (const auto& c : columns) rows.back().push_back(c.cell(f));
    }
    std::vector<std::size_t> widths(std::size(columns), 0);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    for (const auto& row : rows) print_row(row, widths);
}

}  // namespace bench
