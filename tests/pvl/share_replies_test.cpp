// The share collection reply: one fixed tree per share, varied by the share's name, folder,
// volume and the access values of its first protocol.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answered_commands.h"
#include "tests/support/scratch_router.h"

namespace {

using pvl_test::listed_shares;
using ShareReplies = ScratchRouterTest;

struct Listed {
    std::string name, path, volume, owner, everyone, guests;
    std::string users;  // the "User" elements of a "User_List", as they print there
};

std::string acl_list(const char* name) {
    return std::string("    <") + name + R"(>
        <acl tag="user-obj" perm="7"/>
        <acl account="99" tag="user" perm="7"/>
        <acl tag="group-obj" perm="7"/>
        <acl account="99" tag="group" perm="7"/>
        <acl tag="mask" perm="7"/>
        <acl tag="other" perm="7"/>
    </)" + name +
           ">\n";
}

std::string user_list(const Listed& share) {
    if (share.users.empty()) return "            <User_List/>\n";
    return "            <User_List>\n" + share.users + "            </User_List>\n";
}

std::string text(const std::string& indent, const char* name, const std::string& value) {
    if (value.empty()) return indent + "<" + name + "/>\n";
    return indent + "<" + name + ">" + value + "</" + name + ">\n";
}

std::string snapshot_counts() {
    return R"(        <NrContinuousSnapshots>3</NrContinuousSnapshots>
        <NrManualSnapshots>0</NrManualSnapshots>
        <FirstSnapshotCreatedOn>1374303649</FirstSnapshotCreatedOn>
        <LastSnapshotCreatedOn>1374476443</LastSnapshotCreatedOn>
)";
}

std::string expected(const Listed& share) {
    return "<Share id=\"" + share.name + "\" resource-id=\"" + share.name +
           "\" resource-type=\"Share\">\n"
           "    <Folder_Owner>\n"
           "        <Access>" +
           share.owner + "</Access>\n" +
           R"(        <System_User id="99" resource-id="99" resource-type="System_User">
            <User_Id>99</User_Id>
            <User_Name>guest</User_Name>
        </System_User>
    </Folder_Owner>
    <Folder_Group>
        <Access>ReadWrite</Access>
        <System_Group id="99" resource-id="99" resource-type="System_Group">
            <Group_Id>99</Group_Id>
            <Group_Name><![CDATA[guest]]></Group_Name>
        </System_Group>
    </Folder_Group>
    <Folder_Everyone>
        <Access>ReadWrite</Access>
    </Folder_Everyone>
)" + acl_list("Access_Acl_List") +
           acl_list("Default_Acl_List") + R"(    <Protocol_List>
        <cifs id="0" resource-id="0" protocol-id="0" resource-type="cifs">
            <Group_List/>
            <Host_List/>
)" + user_list(share) +
           R"(            <DFS_List/>
            <Property_List>
                <Not_Available>0</Not_Available>
                <Share_Display_Option>0</Share_Display_Option>
                <Enable_Oplocks>0</Enable_Oplocks>
                <Enable_Recycle_Bin>0</Enable_Recycle_Bin>
                <Recycle_Size_Limit>0</Recycle_Size_Limit>
                <Recycle_Age_Limit>25000</Recycle_Age_Limit>
                <Default_Access>)" +
           share.everyone + R"(</Default_Access>
                <Allow_Guest_Access>)" +
           share.guests + R"(</Allow_Guest_Access>
                <New_File_Folder_Perm_Autoset>1</New_File_Folder_Perm_Autoset>
                <Acl_Change_Restriction_Toggle>0</Acl_Change_Restriction_Toggle>
                <Folder_Create_Group_Rights>ReadWrite</Folder_Create_Group_Rights>
                <Folder_Create_EveryOne_Rights>ReadWrite</Folder_Create_EveryOne_Rights>
                <File_Create_Group_Rights>ReadWrite</File_Create_Group_Rights>
                <File_Create_EveryOne_Rights>ReadWrite</File_Create_EveryOne_Rights>
                <Enable_DFS>0</Enable_DFS>
            </Property_List>
        </cifs>
        <afp id="0" resource-id="0" protocol-id="4" resource-type="afp">
)" + user_list(share) +
           R"(            <Property_List>
                <Not_Available>0</Not_Available>
                <Default_Access>)" +
           share.everyone + R"(</Default_Access>
                <New_File_Folder_Perm_Autoset>0</New_File_Folder_Perm_Autoset>
                <File_Create_Group_Rights>Disabled</File_Create_Group_Rights>
                <File_Create_EveryOne_Rights>Disabled</File_Create_EveryOne_Rights>
                <Folder_Create_Group_Rights>Disabled</Folder_Create_Group_Rights>
                <Folder_Create_EveryOne_Rights>Disabled</Folder_Create_EveryOne_Rights>
                <Allow_Guest_Access>)" +
           share.guests + R"(</Allow_Guest_Access>
            </Property_List>
        </afp>
    </Protocol_List>
    <Use_List/>
    <Property_List>
        <Share_Name><![CDATA[)" +
           share.name + R"(]]></Share_Name>
        <Comment><![CDATA[)" +
           share.volume + "]]></Comment>\n" + text("        ", "Path", share.path) +
           text("        ", "Volume_Id", share.volume) +
           R"(        <Non_Owner_Delete>0</Non_Owner_Delete>
        <Everyone_Rights>)" +
           share.everyone + R"(</Everyone_Rights>
        <VisibleSnapshot>0</VisibleSnapshot>
        <VisibleSnapFolder/>
        <Available_MB>0</Available_MB>
        <Used_MB>0</Used_MB>
        <UsedByChildren_MB>0</UsedByChildren_MB>
        <UsedByDataset_MB>0</UsedByDataset_MB>
        <UsedByRefReservaton_MB>0</UsedByRefReservaton_MB>
        <UsedBySnapshots_MB>0</UsedBySnapshots_MB>
        <CompressRatio/>
)" + snapshot_counts() +
           R"(        <Migration>0</Migration>
        <MigrationProgressPercent>0</MigrationProgressPercent>
        <Quota_MB>0</Quota_MB>
        <Reserve_MB>0</Reserve_MB>
        <RefQuota_MB>0</RefQuota_MB>
        <RefReserve_MB>0</RefReserve_MB>
        <Compression>0</Compression>
        <Dedup>0</Dedup>
        <Logbias/>
        <Origin/>
        <Sync>0</Sync>
)" + snapshot_counts() +
           R"(        <Snapshot_Schedule id="usb1" resource-id=")" + share.name +
           R"(" protocol-id="0" resource-type="snapshot-schedule" enabled="1" minute="0" hour="0" day-of-month="*" day-of-week="*" month="*" last-taken="0" purge-manual-snapshot="0"/>
    </Property_List>
</Share>
)";
}

std::string user(const char* id, const char* access, const char* name) {
    const std::string indent = "                ";
    return indent + "<User resource-type=\"User\" resource-id=\"" + id + "\" id=\"" + id + "\">\n" +
           text(indent + "    ", "Access", access) + text(indent + "    ", "User_Name", name) +
           text(indent + "    ", "User_Id", id) + indent + "</User>\n";
}

TEST_F(ShareReplies, DescribeEachShareWithItsFirstProtocolsAccess) {
    const std::vector<std::string> shares = listed_shares();
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0],
              expected({"music", router.volume(0) + "/music", "usb0", "ReadWrite", "Disabled", "0",
                        user("1", "ReadWrite", "owner") + user("101", "ReadWrite", "alice") +
                            user("102", "ReadOnly", "bob")}));
    EXPECT_EQ(shares[1], expected({"photos", router.volume(0) + "/photos", "usb0", "ReadWrite",
                                   "ReadOnly", "0", ""}));
    EXPECT_EQ(shares[2], expected({"public", router.volume(1) + "/public", "usb1", "ReadWrite",
                                   "ReadWrite", "1", ""}));
}

TEST_F(ShareReplies, GiveAShareWithoutAccessListOrVolumeTheDefaults) {
    router.replace_tool("nasctl_shares", R"(echo '4 0 0 "loose" "E:\loose" http:(owner:owner),')");
    const std::vector<std::string> shares = listed_shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0], expected({"loose", "", "", "ReadWrite", "ReadWrite", "0", ""}));
}

TEST_F(ShareReplies, TellTheOwnersOwnAccessAndAnyGuestAccessAsOne) {
    router.replace_tool("nasctl_shares",
                        R"(echo '5 0 0 "mine" "C:\mine" cifs:(owner,anonymous:anonymous),')");
    const std::vector<std::string> shares = listed_shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0], expected({"mine", router.volume(0) + "/mine", "usb0", "ReadOnly",
                                   "Disabled", "1", user("1", "ReadOnly", "owner")}));
}

TEST_F(ShareReplies, AnswerAnEmptyCollectionWhenTheShareToolFails) {
    router.replace_tool("nasctl_shares", "exit 1");
    EXPECT_TRUE(listed_shares().empty());
}

}  // namespace
