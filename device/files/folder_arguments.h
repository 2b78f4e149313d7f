#pragma once
// The test of the two folders that a copy or a move is given.

#include <string>

#include "device/shares/share_check.h"

namespace HVS {

/// The opening words of the records that refuse a source or a destination folder.
struct folder_refusals {
    const char* source;
    const char* destination;
};

/// True when both `source` and `destination` lie in shares, asked of `shares`. Otherwise false,
/// with an error record (the refusal's words, the folder, " has no read permissions") for the
/// first folder that does not. Entries are tested one by one later, but a folder outside the
/// shares (a volume's root, say) would name whole shares as its entries.
bool folders_lie_in_shares(const std::string& source, const std::string& destination,
                           share_check& shares, const folder_refusals& refusals);

}  // namespace HVS
