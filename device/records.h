#pragma once
// The plain records that the device services hand to the commands and take back from them.
//
// Every record is a value: no base class, no virtual member, copies are deep (lists and maps
// included), and each producer fills only the fields that it knows. Records are never shared
// between threads; each listing builds fresh ones for its caller.

#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <string>

namespace HVS {

namespace users {

/// One sharing user as the user tool lists it.
struct user {
    std::string id;             ///< "1" for the registration owner, "101", ... for others, "" for
                                ///< an invitation entry; positional, given afresh by each listing
    std::string name;           ///< first column of the tool's listing
    std::string email;          ///< second column, may be empty
    std::string password_hash;  ///< third column; never read, never logged
};

}  // namespace users

namespace shares {

/// One entry of a protocol's access list.
struct share_user {
    std::string id;      ///< the user's id as `HVS::users::user` gives it
    std::string access;  ///< "ReadWrite" or "ReadOnly"
    std::string name;    ///< the user name; empty when built from a request
};

/// One file-sharing protocol of a share with its access list. A default protocol has all three
/// access fields empty; only the share listing starts them at "Disabled" and "ReadWrite".
struct protocol {
    std::string name;  ///< "cifs", "afp" or "http" as a request names it; empty from a listing
    std::list<share_user> users;
    std::string default_access;  ///< access of "everyone"
    std::string guest_access;    ///< access of "anonymous"; empty means no guests
    std::string owner_access;    ///< access of the registration owner
    std::map<std::string, std::string> properties;  ///< request properties of the protocol
};

/// One share. The listing fills id, name, local_path, path, volume_id and at most one protocol;
/// a request fills id, properties and protocols.
struct share {
    std::list<protocol> protocols;
    std::map<std::string, std::string> properties;  ///< request properties ("Volume_Id", ...)
    std::string id;          ///< tool's number when listed; current name in an edit request
    std::string path;        ///< the share's folder on the device
    std::string name;        ///< the share name
    std::string volume_id;   ///< id of the volume that holds it ("usb0", ...)
    std::string local_path;  ///< the share tool's own drive form of the path
};

}  // namespace shares

/// One mounted USB volume of the file-sharing service. Sizes are bytes, 64-bit on every target.
struct USBVolume {
    std::string fs_path;  ///< mount path
    std::string id;       ///< "usb" and the position in the share tool's order, from 0
    std::string name;     ///< the share tool's volume name column
    std::string drive;    ///< the share tool's drive form, matched against share paths
    std::int64_t capacity = 0;
    std::int64_t free = 0;
};

/// One entry of a folder listing.
struct File {
    /// Kind of an entry. The fixed underlying type lets any number reach `get_type` safely.
    enum Type : int { TYPE_FILE = 1, TYPE_DIRECTORY = 2 };

    Type type = TYPE_FILE;
    std::string name;        ///< the entry's own name, without its folder
    std::uint64_t size = 0;  ///< bytes of a file; 0 for a folder
    std::time_t mtime = 0;   ///< last modification, whole seconds since the epoch

    /// "f" for a file, "d" for a folder, "" for any other value.
    static std::string get_type(Type type);
};

}  // namespace HVS
