// The share collection reply: one fixed tree per share, of which only the name, the folder, the
// volume and the first protocol's access values change from share to share.

#include "pvl/share_replies.h"

#include <list>
#include <string>

#include "core/Log.h"
#include "device/shares/shares.h"
#include "pvl/reply_creator.h"
#include "pvl/reply_elements.h"

using pvl::add_values;
using pvl::append_cdata_value;
using pvl::append_element;
using pvl::set_attributes;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// The fixed access-control list: every entry grants all; some name the guest account 99.
struct AclEntry {
    const char* account;  // null for an entry without one
    const char* tag;
};
constexpr AclEntry acl_entries[] = {
    {nullptr, "user-obj"}, {"99", "user"},    {nullptr, "group-obj"},
    {"99", "group"},       {nullptr, "mask"}, {nullptr, "other"},
};

}  // namespace

void InsertAclList(XMLDocument& doc, XMLElement* parent, const char* name) {
    XMLElement* list = append_element(doc, parent, name);
    for (const auto& entry : acl_entries) {
        XMLElement* acl = append_element(doc, list, "acl");
        if (entry.account) acl->SetAttribute("account", entry.account);
        acl->SetAttribute("tag", entry.tag);
        acl->SetAttribute("perm", "7");
    }
}

namespace {

// What a share's reply takes from its first protocol record; a share without one gets these.
struct Access {
    std::string owner = "ReadWrite";
    std::string everyone = "ReadWrite";
    std::string guests = "0";
    std::list<HVS::shares::share_user> users;
};

Access access_of(const HVS::shares::share& share) {
    Access access;
    if (share.protocols.empty()) return access;
    const HVS::shares::protocol& first = share.protocols.front();
    access.owner = first.owner_access;
    access.everyone = first.default_access;
    access.guests = first.guest_access.empty() ? "0" : "1";
    access.users = first.users;
    return access;
}

void add_folder_blocks(XMLDocument& doc, XMLElement* share, const Access& access) {
    XMLElement* owner = append_element(doc, share, "Folder_Owner");
    add_values(doc, owner, {{"Access", access.owner}});
    XMLElement* user = append_element(doc, owner, "System_User");
    set_attributes(user, {{"id", "99"}, {"resource-id", "99"}, {"resource-type", "System_User"}});
    add_values(doc, user, {{"User_Id", "99"}, {"User_Name", "guest"}});

    XMLElement* group = append_element(doc, share, "Folder_Group");
    add_values(doc, group, {{"Access", "ReadWrite"}});
    XMLElement* system_group = append_element(doc, group, "System_Group");
    set_attributes(system_group,
                   {{"id", "99"}, {"resource-id", "99"}, {"resource-type", "System_Group"}});
    add_values(doc, system_group, {{"Group_Id", "99"}});
    append_cdata_value(doc, system_group, "Group_Name", "guest");

    add_values(doc, append_element(doc, share, "Folder_Everyone"), {{"Access", "ReadWrite"}});
}

void add_user_list(XMLDocument& doc, XMLElement* protocol, const Access& access) {
    XMLElement* list = append_element(doc, protocol, "User_List");
    for (const auto& entry : access.users) {
        XMLElement* user = append_element(doc, list, "User");
        set_attributes(user,
                       {{"resource-type", "User"}, {"resource-id", entry.id}, {"id", entry.id}});
        add_values(doc, user,
                   {{"Access", entry.access}, {"User_Name", entry.name}, {"User_Id", entry.id}});
    }
}

void add_cifs(XMLDocument& doc, XMLElement* protocols, const Access& access) {
    XMLElement* cifs = append_element(doc, protocols, "cifs");
    set_attributes(
        cifs, {{"id", "0"}, {"resource-id", "0"}, {"protocol-id", "0"}, {"resource-type", "cifs"}});
    append_element(doc, cifs, "Group_List");
    append_element(doc, cifs, "Host_List");
    add_user_list(doc, cifs, access);
    append_element(doc, cifs, "DFS_List");
    add_values(doc, append_element(doc, cifs, "Property_List"),
               {
                   {"Not_Available", "0"},
                   {"Share_Display_Option", "0"},
                   {"Enable_Oplocks", "0"},
                   {"Enable_Recycle_Bin", "0"},
                   {"Recycle_Size_Limit", "0"},
                   {"Recycle_Age_Limit", "25000"},
                   {"Default_Access", access.everyone},
                   {"Allow_Guest_Access", access.guests},
                   {"New_File_Folder_Perm_Autoset", "1"},
                   {"Acl_Change_Restriction_Toggle", "0"},
                   {"Folder_Create_Group_Rights", "ReadWrite"},
                   {"Folder_Create_EveryOne_Rights", "ReadWrite"},
                   {"File_Create_Group_Rights", "ReadWrite"},
                   {"File_Create_EveryOne_Rights", "ReadWrite"},
                   {"Enable_DFS", "0"},
               });
}

void add_afp(XMLDocument& doc, XMLElement* protocols, const Access& access) {
    XMLElement* afp = append_element(doc, protocols, "afp");
    set_attributes(
        afp, {{"id", "0"}, {"resource-id", "0"}, {"protocol-id", "4"}, {"resource-type", "afp"}});
    add_user_list(doc, afp, access);
    add_values(doc, append_element(doc, afp, "Property_List"),
               {
                   {"Not_Available", "0"},
                   {"Default_Access", access.everyone},
                   {"New_File_Folder_Perm_Autoset", "0"},
                   {"File_Create_Group_Rights", "Disabled"},
                   {"File_Create_EveryOne_Rights", "Disabled"},
                   {"Folder_Create_Group_Rights", "Disabled"},
                   {"Folder_Create_EveryOne_Rights", "Disabled"},
                   {"Allow_Guest_Access", access.guests},
               });
}

// The snapshot figures stand twice in every share's list; the cloud reads them so.
void add_snapshot_counts(XMLDocument& doc, XMLElement* properties) {
    add_values(doc, properties,
               {
                   {"NrContinuousSnapshots", "3"},
                   {"NrManualSnapshots", "0"},
                   {"FirstSnapshotCreatedOn", "1374303649"},
                   {"LastSnapshotCreatedOn", "1374476443"},
               });
}

void add_share_properties(XMLDocument& doc, XMLElement* share_element,
                          const HVS::shares::share& share, const Access& access) {
    XMLElement* properties = append_element(doc, share_element, "Property_List");
    append_cdata_value(doc, properties, "Share_Name", share.name);
    append_cdata_value(doc, properties, "Comment", share.volume_id);
    add_values(doc, properties,
               {
                   {"Path", share.path},
                   {"Volume_Id", share.volume_id},
                   {"Non_Owner_Delete", "0"},
                   {"Everyone_Rights", access.everyone},
                   {"VisibleSnapshot", "0"},
                   {"VisibleSnapFolder", ""},
                   {"Available_MB", "0"},
                   {"Used_MB", "0"},
                   {"UsedByChildren_MB", "0"},
                   {"UsedByDataset_MB", "0"},
                   {"UsedByRefReservaton_MB", "0"},
                   {"UsedBySnapshots_MB", "0"},
                   {"CompressRatio", ""},
               });
    add_snapshot_counts(doc, properties);
    add_values(doc, properties,
               {
                   {"Migration", "0"},
                   {"MigrationProgressPercent", "0"},
                   {"Quota_MB", "0"},
                   {"Reserve_MB", "0"},
                   {"RefQuota_MB", "0"},
                   {"RefReserve_MB", "0"},
                   {"Compression", "0"},
                   {"Dedup", "0"},
                   {"Logbias", ""},
                   {"Origin", ""},
                   {"Sync", "0"},
               });
    add_snapshot_counts(doc, properties);
    set_attributes(append_element(doc, properties, "Snapshot_Schedule"),
                   {
                       {"id", "usb1"},
                       {"resource-id", share.name},
                       {"protocol-id", "0"},
                       {"resource-type", "snapshot-schedule"},
                       {"enabled", "1"},
                       {"minute", "0"},
                       {"hour", "0"},
                       {"day-of-month", "*"},
                       {"day-of-week", "*"},
                       {"month", "*"},
                       {"last-taken", "0"},
                       {"purge-manual-snapshot", "0"},
                   });
}

void add_share(XMLDocument& doc, XMLElement* collection, const HVS::shares::share& share) {
    const Access access = access_of(share);
    XMLElement* element = append_element(doc, collection, "Share");
    set_attributes(element,
                   {{"id", share.name}, {"resource-id", share.name}, {"resource-type", "Share"}});
    add_folder_blocks(doc, element, access);
    InsertAclList(doc, element, "Access_Acl_List");
    InsertAclList(doc, element, "Default_Acl_List");
    XMLElement* protocols = append_element(doc, element, "Protocol_List");
    add_cifs(doc, protocols, access);
    add_afp(doc, protocols, access);
    append_element(doc, element, "Use_List");
    add_share_properties(doc, element, share, access);
}

}  // namespace

bool XMLReplyCreator::Shares(XMLDocument& doc, XMLElement* element) {
    element->SetName("Share_Collection");
    LOG(debug) << "Getting shares";
    const std::list<HVS::shares::share> shares = HVS::shares::list_shares();
    LOG(debug) << "Got shares: " << shares.size();
    for (const auto& share : shares) add_share(doc, element, share);
    return true;
}
