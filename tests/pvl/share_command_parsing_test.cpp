// The share commands "xs:add", "xs:set" and "xs:delete" over hand-written documents.

#include <gtest/gtest.h>

#include "parsed_request_text.h"
#include "pvl/request_parser.h"

namespace {

using pvl_test::describe;
using pvl_test::one_transaction;

struct ShareCase {
    const char* name;
    std::string commands;
    std::string parsed;  // after the root and transaction lines
};

void PrintTo(const ShareCase& c, std::ostream* out) { *out << c.name; }

class ShareCommandParsing : public testing::TestWithParam<ShareCase> {};

TEST_P(ShareCommandParsing, ReadsTheSharesAsWritten) {
    EXPECT_EQ(describe(pvl::parse_request(one_transaction(GetParam().commands))),
              "root urn:pvl cloud device\ntransaction t1\n" + GetParam().parsed);
}

const std::string full_share =
    R"(<Share_Collection><Share id="docs"><Comment>x</Comment>)"
    R"(<Property_List><Share_Name>old</Share_Name><Volume_Id>usb0</Volume_Id>)"
    R"(<Share_Name>docs</Share_Name><Empty/></Property_List>)"
    R"(<Protocol_List><cifs><User_List><u><Name>n</Name><User_Id>101</User_Id>)"
    R"(<Access>ReadOnly</Access></u><u><Access>ReadWrite</Access></u><u><User_Id/></u></User_List>)"
    R"(<Property_List><Default_Access>Disabled</Default_Access><Allow_Guest_Access/>)"
    R"(</Property_List></cifs><afp/></Protocol_List><Protocol_List><http/></Protocol_List>)"
    R"(</Share></Share_Collection>)";

INSTANTIATE_TEST_SUITE_P(
    Shares, ShareCommandParsing,
    testing::Values(
        ShareCase{
            "AdditionReadsEveryLevelInDocumentOrder",
            R"(<xs:add id="c1" c-resource-id="Shares" resource-type="Share">)" + full_share +
                "</xs:add>",
            "  xs:add c1 Shares.Share\n    SHARE_ADD share(docs{Share_Name=docs,Volume_Id=usb0}"
            " cifs{Default_Access=Disabled}[101:ReadOnly;:ReadWrite;:;] afp{}[] http{}[])\n"},
        ShareCase{"AdditionNamesTheCollectionInItsCollectionAttribute",
                  R"(<xs:add id="c1" resource-id="Shares" resource-type="Share">)" + full_share +
                      "</xs:add>",
                  "  xs:add c1 .Share\n"},
        ShareCase{"EditNamesTheCollectionInItsResourceAttribute",
                  R"(<xs:set id="c1" c-resource-id="Shares" resource-id="Shares" )"
                  R"(resource-type="Share_Collection"><Share_Collection><a id="x"/><b/>)"
                  R"(</Share_Collection><Other/><Share_Collection/></xs:set>)",
                  "  xs:set c1 Shares.Share_Collection\n    SHARE_EDIT share(x{}) share({})\n"
                  "    SHARE_EDIT\n"},
        ShareCase{
            "AnotherResourceReadsNoShares",
            R"(<xs:set id="c1" resource-id="Users" resource-type="T">)" + full_share + "</xs:set>",
            "  xs:set c1 Users.T\n"},
        ShareCase{"AdditionWithoutCollectionKeepsTheCommand",
                  R"(<xs:add id="c1" c-resource-id="Shares" resource-type="Share"/>)",
                  "  xs:add c1 Shares.Share\n"},
        ShareCase{"DeletionNamesTheShareInItsResourceAttribute",
                  R"(<xs:delete id="c1" c-resource-id="Shares" resource-id="docs" )"
                  R"(resource-type="Share"/>)",
                  "  xs:delete c1 Shares.Share\n    SHARE_DELETE docs\n"},
        ShareCase{"DeletionWithoutShareNameKeepsTheCommand",
                  R"(<xs:delete id="c1" c-resource-id="Shares" resource-type="Share"/>)"
                  R"(<xs:delete id="c2" c-resource-id="Shares" resource-id=""/>)",
                  "  xs:delete c1 Shares.Share\n  xs:delete c2 Shares.\n"},
        ShareCase{"DeletionOfAnotherCollection",
                  R"(<xs:delete id="c1" c-resource-id="Users" resource-id="docs"/>)",
                  "  xs:delete c1 Users.\n"},
        ShareCase{"WithoutResourceWordsNothingIsStored",
                  R"(<xs:add id="c1" resource-id="Shares"/><xs:delete id="c2" resource-id="d"/>)",
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
