#pragma once
// The pieces of work that the benchmark measures, each beside its yardstick from the same run.
//
// Each workload lays out its own data on the scratch device, runs the library `runs` times in
// fresh measuring children and its yardstick as often, alternating, checks that every run did
// the work, and removes its data. A run that did not do the work throws std::runtime_error.

#include <string>
#include <vector>

#include "figure.h"
#include "scratch_device.h"

namespace bench {

struct bench_setup {
    const ScratchDevice& device;
    std::string self;  ///< this program, started again as the measuring child
    int runs = 5;
};

/// An upload of 1 GiB through the upload entry point against `dd bs=2M`, fed the same body
/// through a pipe and from a file.
std::vector<figure> upload_figures(const bench_setup& setup);

/// An upload of 500 files of 20 KB in one request against `cp` of the same files, per file, and
/// the tool runs that the whole upload takes.
std::vector<figure> small_files_figures(const bench_setup& setup);

/// An upload of 5,000 files of one byte in one request against `cp` of the same files.
std::vector<figure> tiny_files_figures(const bench_setup& setup);

/// A folder listing of 100,000 entries against `find -printf`.
std::vector<figure> listing_figures(const bench_setup& setup);

/// A copy of a 1 GiB file against `cp`.
std::vector<figure> copy_figures(const bench_setup& setup);

/// A copy naming one file 5,000 times against the same copy naming it 1,000 times.
std::vector<figure> repeated_names_figures(const bench_setup& setup);

/// The tool runs of one share collection request with 20 shares.
std::vector<figure> share_collection_figures(const bench_setup& setup);

/// The peak resident memory of qvagentd under floods of long lines and of costly documents.
std::vector<figure> flood_figures(const bench_setup& setup);

/// The resident memory of a host after one request.
std::vector<figure> idle_figures(const bench_setup& setup);

}  // namespace bench
