// The folder listing's path is the one the parser tests against the shares; one outside every
// share ends the parse there. The scratch router's shares: music and photos on volume 0.

#include <gtest/gtest.h>

#include "parsed_request_text.h"
#include "pvl/request_parser.h"
#include "tests/support/scratch_router.h"

namespace {

// The helpers build the request and the expected text from the same volume path, so no test
// depends on where the scratch router keeps its volume.
class ListingPath : public ScratchRouterTest {
  protected:
    std::string music() const { return router.volume(0) + "/music"; }
    std::string photos() const { return router.volume(0) + "/photos"; }

    static std::string transaction(const std::string& id, const std::string& parameters) {
        return R"(<xs:transaction id=")" + id +
               R"("><xs:get id="c1" resource-id="FSGrabNode" resource-type="FSGrabNode">)"
               R"(<m method="fs.grab">)" +
               parameters + "</m></xs:get></xs:transaction>";
    }
    static std::string path(const std::string& value) {
        return R"(<p name="path">)" + value + "</p>";
    }
    static std::string request(const std::string& transactions) {
        return R"(<r xmlns:xs="x" src="s" dst="d">)" + transactions + "</r>";
    }
    // The text `describe` gives for one transaction with one listing; `attr` is 0 where the
    // request names none.
    static std::string listing(const std::string& id, const std::string& path, int attr) {
        return "transaction " + id +
               "\n  xs:get c1 FSGrabNode.FSGrabNode\n    FS_GRAB path=" + path +
               " attr=" + std::to_string(attr) + "\n";
    }
};

TEST_F(ListingPath, KeepsAPathInAShareWithItsAttribute) {
    const auto parsed =
        pvl::parse_request(request(transaction("t1", path(music()) + R"(<p name="attr">-5</p>)")));
    EXPECT_EQ(pvl_test::describe(parsed), "root x s d\n" + listing("t1", music(), -5));
}

TEST_F(ListingPath, KeepsTheLastOfTwoPathsInShares) {
    const auto parsed =
        pvl::parse_request(request(transaction("t1", path(music()) + path(photos()))));
    EXPECT_EQ(pvl_test::describe(parsed), "root x s d\n" + listing("t1", photos(), 0));
}

TEST_F(ListingPath, EndsTheParseAtAPathOutsideTheSharesKeepingEarlierTransactions) {
    // The volume's own folder holds the shares but lies in none. The valid path after it and the
    // whole of t3 would pass on their own, so their absence shows that the parse stops for good.
    // t2 leaves not even its header line.
    const auto parsed =
        pvl::parse_request(request(transaction("t1", path(music())) +
                                   transaction("t2", path(router.volume(0)) + path(music())) +
                                   transaction("t3", path(music()))));
    EXPECT_EQ(pvl_test::describe(parsed), "root x s d\n" + listing("t1", music(), 0));
}

TEST_F(ListingPath, EndsTheParseAtAPathThatLeavesTheSharesUpward) {
    // The text begins with a share's path, so a plain prefix comparison would accept it. The first
    // step up already reaches the volume folder, the next two go above it.
    const auto parsed =
        pvl::parse_request(request(transaction("t1", path(music() + "/../../../etc"))));
    // Only the root line remains, because the first transaction is the one that ended the parse.
    EXPECT_EQ(pvl_test::describe(parsed), "root x s d\n");
}

}  // namespace
