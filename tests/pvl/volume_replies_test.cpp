// The replies about the USB volumes, with the sizes that df tells of the scratch router's two.

#include <gtest/gtest.h>

#include <string>

#include "answered_commands.h"
#include "tests/support/scratch_router.h"

namespace {

using pvl_test::answer;
using pvl_test::got;

class VolumeReplies : public ScratchRouterTest {
  protected:
    void SetUp() override {
        // The mount points are scratch paths known only at run time, so the table is put together
        // here. The quoted END keeps the shell from expanding anything in it. The row for /
        // belongs to neither volume, and its 8000 must not turn up in a reply. The second volume
        // is full, which checks that a free size of 0 is written out as a number.
        router.replace_tool("df",
                            "cat <<'END'\n"
                            "Filesystem     1K-blocks  Used Available Use% Mounted on\n"
                            "/dev/root           8000  8000         0 100% /\n"
                            "/dev/sda1           1000    10       990   1% " +
                                router.volume(0) +
                                "\n"
                                "/dev/sdb1           2048  2048         0 100% " +
                                router.volume(1) + "\nEND");
    }
    // The df table from SetUp stays in place and still names both mounts, so an empty reply after
    // this shows that a row of df alone does not make a volume.
    void remove_volumes() { router.replace_tool("nasctl_samba", "echo '0 0 0'"); }
};

// Two sizes fill four elements: capacity goes into Allocated and Capacity, free into Free and
// Available. For usb0 that gives 1000 twice and 990 twice, and the 10 blocks df counts as used
// appear nowhere. All other values, the GUID included, are the same for both volumes.
std::string property_list(const std::string& id, const std::string& capacity,
                          const std::string& free) {
    return R"(                    <Property_List>
                        <Volume_Name>)" +
           id + R"(</Volume_Name>
                        <Volume_Mode>0</Volume_Mode>
                        <AltRoot/>
                        <DeDup/>
                        <AutoExpand>on</AutoExpand>
                        <AutoReplace>on</AutoReplace>
                        <CacheFile/>
                        <Delegation>on</Delegation>
                        <ListSnapshots>on</ListSnapshots>
                        <Version>0</Version>
                        <Allocated>)" +
           capacity + "</Allocated>\n                        <Capacity>" + capacity +
           "</Capacity>\n                        <Free>" + free +
           "</Free>\n                        <Available>" + free + R"(</Available>
                        <GUID>64d1b66c-11f6-4604-845b-b293fa3b446e</GUID>
                        <Health>UNPROTECTED</Health>
                        <Checksum>on</Checksum>
                        <Encryption enabled="0"/>
                    </Property_List>
)";
}

// The 1K-block figures of df pass through unscaled: the sda1 row with 1000 and 990 becomes usb0,
// and the sdb1 row with 2048 and 0 becomes usb1. The volumes keep the order of router.volume().
TEST_F(VolumeReplies, ListEveryVolumeWithItsSizesInKibibytes) {
    EXPECT_EQ(
        answer(R"(<xs:get id="c1" resource-id="Volumes" resource-type="Volume_Collection"/>)"),
        got("Volumes", "Volume_Collection",
            "            <Volume_Collection>\n"
            "                <Volume resource-id=\"usb0\" resource-type=\"Volume\" "
            "ejectable=\"false\">\n" +
                property_list("usb0", "1000", "990") +
                "                </Volume>\n"
                "                <Volume resource-id=\"usb1\" resource-type=\"Volume\" "
                "ejectable=\"false\">\n" +
                property_list("usb1", "2048", "0") +
                "                </Volume>\n"
                "            </Volume_Collection>\n"));
}

TEST_F(VolumeReplies, SummariseTheVolumesInADocumentOfTheirOwn) {
    // The whole text is spelled out because the body is a CDATA section holding a second XML
    // document. An XML declaration is legal only at the very start of a document, so it must
    // follow the CDATA opening with no space or newline between. Each volume is found here by its
    // mount path, and its name moves to descr.
    EXPECT_EQ(answer(R"(<xs:get id="c1" resource-id="FSInfo" resource-type="FSInfo"/>)"),
              "<xs:response ref-id=\"c1\" status=\"success\">\n"
              "    <xs:result>\n"
              "        <xs:get-s resource-id=\"FSInfo\" resource-type=\"FSInfo\"><![CDATA["
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<fsinfo>\n"
              "    <volume mount=\"" +
                  router.volume(0) +
                  "\" size=\"1000\" free=\"990\" descr=\"usb0\"/>\n"
                  "    <volume mount=\"" +
                  router.volume(1) +
                  "\" size=\"2048\" free=\"0\" descr=\"usb1\"/>\n"
                  "</fsinfo>\n"
                  "]]></xs:get-s>\n"
                  "    </xs:result>\n"
                  "</xs:response>\n");
}

TEST_F(VolumeReplies, AnswerEmptyWithoutVolumes) {
    // Must come before both queries, since each answer is compared with the state that has no
    // volumes.
    remove_volumes();
    EXPECT_EQ(
        answer(R"(<xs:get id="c1" resource-id="Volumes" resource-type="Volume_Collection"/>)"),
        got("Volumes", "Volume_Collection", "            <Volume_Collection/>\n"));
    // Without volumes the inner document keeps its declaration and shrinks to a self-closing root,
    // so a client still receives XML it can parse.
    EXPECT_EQ(answer(R"(<xs:get id="c1" resource-id="FSInfo" resource-type="FSInfo"/>)"),
              "<xs:response ref-id=\"c1\" status=\"success\">\n"
              "    <xs:result>\n"
              "        <xs:get-s resource-id=\"FSInfo\" resource-type=\"FSInfo\"><![CDATA["
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<fsinfo/>\n"
              "]]></xs:get-s>\n"
              "    </xs:result>\n"
              "</xs:response>\n");
}

}  // namespace
