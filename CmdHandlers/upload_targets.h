#pragma once
// What an upload creates in the shares: the folders on the way to a target, the file of a
// "file" part, the empty files and folders of "zerofile" and "emptyfolder" parts.
//
// One upload is one operation with one share check: the shares are listed once, at the first
// place that the upload asks about, and that listing serves every file, folder and empty file of
// it. A share added or removed while the upload runs is not seen by it: the files that follow in
// a share removed meanwhile still land there.
//
// Every place is put to the share test (`HVS::share_check`, as the share test with no user)
// before anything is made there, each folder on the way included, so nothing is created outside
// the shares nor through a link that leads out of them. Every file and folder is made in its
// parent folder as that was opened and found in a share, one level at a time, so a folder
// swapped for a link after the tests changes nothing. A folder opened and found in a share
// serves every file that lands in it after that, until a target lies in another folder or the
// folder is removed.
// Nothing existing is replaced: a taken name gives the first free numbered variant, chosen and
// created in one step, so a concurrent upload of the same name gets another one. Refusals write an
// error record; a folder that cannot be made throws `boost::filesystem::filesystem_error`.
// A file is made under a temporary name and named by its writer (`upload_file`) once whole. The
// first time an upload opens a folder it removes the temporaries there that a killed process
// left (`HVS::remove_stale_temporaries`), so that they neither fill the volume nor pile up.

#include <optional>
#include <set>
#include <string>

#include "device/files/new_file.h"
#include "device/shares/share_check.h"
#include "device/shares/shared_folder.h"

/// Creates every missing folder along `path`, in order, each only when the share test of `shares`
/// accepts it, and each in its parent as that was opened and found in a share; anything already
/// there counts as present. False, with nothing more created, at the first missing folder that
/// lies in no share or whose parent opened outside the shares.
bool recuresive_create_directory(const boost::filesystem::path& path, HVS::share_check& shares);

/// The file of a "file" part while it is written: under a temporary name in its folder, to be
/// named `wanted` (or its first free variant) in that folder once whole.
struct upload_target {
    HVS::temporary_file file;
    HVS::unique_fd folder;
    boost::filesystem::path wanted;
};

/// The targets of one upload stream. One owner, one thread.
class upload_targets {
  public:
    /// The new file for a "file" part named `file_name` in the current folder `folder` (the two
    /// texts joined as they stand), its missing folders created first. Nothing, with an error
    /// record, when no folder was set, a place lies in no share, or the file cannot be created.
    std::optional<upload_target> create_file(const std::string& folder,
                                             const std::string& file_name);

    /// Creates the folder `folder`, or its first free variant ("music (1)"), with its parents.
    void make_empty_folder(const std::string& folder);

    /// Creates the empty file `folder` + `name`, or its first free variant ("a (1).txt"). Its
    /// folder must exist: no folder is made for it.
    void make_empty_file(const std::string& folder, const std::string& name);

  private:
    // The folder `folder` opened and found in a share: the one kept from an earlier target when
    // it is the same text and still there, else newly opened and kept. Not valid, with `failure`
    // set (`permission_denied` for a folder that opened outside the shares), when it cannot be
    // opened in a share.
    int opened_folder(const std::string& folder, std::error_code& failure);
    // The folder that holds the entry `wanted` names, as `opened_folder` gives it, for making that
    // entry in it; not valid, with `failure` `invalid_argument`, when its name is no plain name.
    int opened_parent(const boost::filesystem::path& wanted, std::error_code& failure);
    // A new file at `wanted` or its first free variant, made in the opened folder of `wanted`.
    HVS::new_file new_file_at(const boost::filesystem::path& wanted, std::error_code& failure);
    // A new temporary file for `wanted`, made in the opened folder of `wanted`.
    upload_target temporary_file_at(const boost::filesystem::path& wanted,
                                    std::error_code& failure);

    HVS::share_check shares;
    std::string kept_text;  // the folder text that `kept` was opened for
    HVS::unique_fd kept;
    std::set<HVS::folder_identity> swept;  // the folders cleared of stale temporaries
};

/// Logs the last-modified time that a "fileinfo" part's text `info` gives for `file_path`, in
/// seconds. No file is changed.
void make_fileinfo(const std::string& file_path, const std::string& info);
