#pragma once
// The parameter objects of parsed file and share commands, one class per operation.
//
// The parser creates each object, fills it from one method element (or share collection, or
// delete element), keeps it only when `isGood()` holds, and never changes it afterwards. Objects
// are plain values behind shared pointers; they belong to the request that parsed them.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "device/records.h"
#include "device/shares/share_check.h"
#include "pvl/XMLRequestProcessor.h"

/// A folder to list ("fs.grab").
class XMLRequestProcessor::FS_Grub : public Base_Command {
  public:
    std::string path;
    std::int16_t attr = 0;  ///< only logged
    /// The share listing that `path` passed, which the listing tests what it opens against, so
    /// that a listing costs one listing of the shares; null for a fresh one.
    std::shared_ptr<HVS::share_check> shares;
    bool isGood() override { return !path.empty(); }
};

/// A rename within one folder ("fs.rename").
class XMLRequestProcessor::FS_Rename_Params : public Base_Command {
  public:
    std::string oldPath;
    std::string newName;
    bool isGood() override { return !oldPath.empty() && !newName.empty(); }
};

/// Entries of one folder to remove ("fs.rm"), in request order, duplicates kept.
class XMLRequestProcessor::FS_Remove_Params : public Base_Command {
  public:
    std::list<std::string> files;
    std::string fromFolder;
    bool isGood() override { return !files.empty() && !fromFolder.empty(); }
};

/// Entries of one folder to copy into another ("fs.cp").
class XMLRequestProcessor::FS_Copy_Params : public Base_Command {
  public:
    std::list<std::string> files;
    std::string fromFolder;
    std::string toFolder;
    bool isGood() override { return !files.empty() && !fromFolder.empty() && !toFolder.empty(); }
};

/// Entries of one folder to move into another ("fs.mv").
class XMLRequestProcessor::FS_Move_Params : public Base_Command {
  public:
    std::list<std::string> files;
    std::string fromFolder;
    std::string toFolder;
    bool isGood() override { return !files.empty() && !fromFolder.empty() && !toFolder.empty(); }
};

/// A folder to make ("fs.mkdir").
class XMLRequestProcessor::FS_Makedir_Params : public Base_Command {
  public:
    std::string path;
    bool isGood() override { return !path.empty(); }
};

/// A preview to make ("fs.preview"); width and height are the request's text, possibly empty.
class XMLRequestProcessor::FS_Preview_Params : public Base_Command {
  public:
    std::string path;
    std::string width;
    std::string height;
    bool isGood() override { return !path.empty(); }
};

/// The shares of one "Share_Collection", to add (`SHARE_ADD`) or edit (`SHARE_EDIT`).
class XMLRequestProcessor::Share_Add_Params : public Base_Command {
  public:
    std::list<HVS::shares::share> shares;
    bool isGood() override { return true; }
};

/// The share to delete (`SHARE_DELETE`).
class XMLRequestProcessor::Share_Delete_Params : public Base_Command {
  public:
    std::string shareName;
    bool isGood() override { return !shareName.empty(); }
};
