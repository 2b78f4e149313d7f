// The request parser over hand-written PVL documents: the frame, resource queries and the file
// commands. Each row gives a document and the parse written out by `describe`.

#include "pvl/request_parser.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <stdexcept>

#include "parsed_request_text.h"

namespace {

using pvl_test::describe;
using pvl_test::one_transaction;

// `name` becomes part of the test's name, so it must be unique within its group and hold only
// letters, digits and underscores.
struct ParseCase {
    const char* name;
    std::string document;
    std::string parsed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `ParseCase`. A failure then names the row instead of dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

// Instantiated tests carry their group as a prefix, such as Frame/RequestParser, so the plain
// tests below can use the same suite name without this fixture.
class RequestParser : public testing::TestWithParam<ParseCase> {};

TEST_P(RequestParser, ReadsTheDocumentAsWritten) {
    EXPECT_EQ(describe(pvl::parse_request(GetParam().document)), GetParam().parsed);
}

// What `describe` writes for the frame of `one_transaction`; the two must change together.
const std::string root = "root urn:pvl cloud device\ntransaction t1\n";

// Text that cannot be read gives an empty request, not an exception. The levels differ in how they
// treat a foreign element: between transactions it ends the parse, so transaction b is lost after
// `other`, while inside a transaction `xs:frob` is passed over and the next command is still read.
// Attribute values are not trimmed: the id " 1 " keeps its blanks, which join the separators in
// the expected line.
INSTANTIATE_TEST_SUITE_P(
    Frame, RequestParser,
    testing::Values(
        ParseCase{"EmptyText", "", "root   \n"},
        ParseCase{"TextThatIsNoXml", "not xml at all", "root   \n"},
        ParseCase{"RootOfAnyNameWithoutChildren",
                  R"(<?xml version="1.0"?><!-- c --><any xmlns:xs="x" src="s" dst="d"/>)",
                  "root x s d\n"},
        ParseCase{"TransactionsInOrderWithNodesBetweenThemSkipped",
                  R"(<r xmlns:xs="x" src="s" dst="d"><xs:transaction id="a"/> text <!-- c -->)"
                  R"(<xs:transaction id="b"/></r>)",
                  "root x s d\ntransaction a\ntransaction b\n"},
        ParseCase{"AnotherElementAtTransactionLevelEndsTheParse",
                  R"(<r xmlns:xs="x" src="s" dst="d"><xs:transaction id="a"/><other/>)"
                  R"(<xs:transaction id="b"/></r>)",
                  "root x s d\ntransaction a\n"},
        ParseCase{"UnknownCommandsAndCommentsGiveNoCommand",
                  one_transaction(R"(<xs:frob id="1" resource-id="A" resource-type="A"/><!-- c -->)"
                                  R"(<xs:get id="2" resource-id="A" resource-type="B"/>)"),
                  root + "  xs:get 2 A.B\n"},
        ParseCase{"WhiteSpaceAndEntitiesOfAttributesAsTheReaderGivesThem",
                  one_transaction(R"(<xs:get id=" 1 " resource-id="a&amp;b" resource-type=" T"/>)"),
                  root + "  xs:get  1  a&b. T\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// One resource word is enough for a command to be stored; a missing one prints as nothing beside
// the dot. With both missing or empty the command is dropped, but its transaction stays. Methods
// are read as file operations only when both words name the same one: FSRm with FSRename keeps the
// command and ignores its otherwise complete removal.
INSTANTIATE_TEST_SUITE_P(
    Queries, RequestParser,
    testing::Values(
        ParseCase{"ResourceQueryIgnoresItsChildren",
                  one_transaction(R"(<xs:get id="c1" resource-id="SystemInfo" )"
                                  R"(resource-type="SystemInfo"><m method="fs.rm"/></xs:get>)"),
                  root + "  xs:get c1 SystemInfo.SystemInfo\n"},
        ParseCase{"OnlyResourceTypeIsStored",
                  one_transaction(R"(<xs:get id="c1" resource-type="lun_collection"/>)"),
                  root + "  xs:get c1 .lun_collection\n"},
        ParseCase{"NeitherResourceWordIsNotStored",
                  one_transaction(R"(<xs:get id="c1"/><xs:get id="c2" resource-id="" )"
                                  R"(resource-type=""/>)"),
                  root},
        ParseCase{
            "DifferingFileWordsMakeAResourceQuery",
            one_transaction(R"(<xs:command id="c1" resource-id="FSRm" resource-type="FSRename">)"
                            R"(<m method="fs.rm"><p name="from-folder">/x</p>)"
                            R"(<p name="file-or-folder">a</p></m></xs:command>)"),
            root + "  xs:command c1 FSRm.FSRename\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes `word` as both resource-id and resource-type, since the parser reads file methods only
// when the two agree. `methods` goes in as raw markup.
std::string file_command(const std::string& word, const std::string& methods) {
    return one_transaction(R"(<xs:command id="c1" resource-id=")" + word + R"(" resource-type=")" +
                           word + R"(">)" + methods + "</xs:command>");
}

// List parameters collect every value, duplicates included, while single ones keep the last: b, a,
// b stay in order and /x replaces /old. A method element counts by its method attribute, not its
// own name, so `x` gives a rename, and an `m` with another method or none gives nothing. An object
// lacking a required value is dropped without an error; a preview requires only its path, and its
// sizes stay unconverted text. A parameter that is empty or holds only a comment does not
// overwrite an earlier value.
INSTANTIATE_TEST_SUITE_P(
    FileCommands, RequestParser,
    testing::Values(
        ParseCase{
            "RemoveKeepsEveryEntryInOrderAndTheLastFolder",
            file_command("FSRm", R"(<m method="fs.rm"><p name="file-or-folder">b</p>)"
                                 R"(<p name="from-folder">/old</p><p name="file-or-folder">a</p>)"
                                 R"(<p name="file-or-folder">b</p><p name="from-folder">/x</p>)"
                                 R"(<p name="other">z</p></m>)"),
            root + "  xs:command c1 FSRm.FSRm\n    FS_REMOVE files=[b,a,b] from=/x\n"},
        ParseCase{
            "EachMatchingMethodElementGivesOneObject",
            file_command(
                "FSRename",
                R"(<m method="fs.rename"><p name="old-path">/a</p><p name="new-name">b</p></m>)"
                R"(<m method="fs.rm"><p name="old-path">/c</p><p name="new-name">d</p></m>)"
                R"(<m><p name="old-path">/e</p><p name="new-name">f</p></m>)"
                R"(<x method="fs.rename"><p name="old-path">/g</p><p name="new-name">h</p></x>)"),
            root + "  xs:command c1 FSRename.FSRename\n    FS_RENAME old=/a new=b\n"
                   "    FS_RENAME old=/g new=h\n"},
        ParseCase{
            "AnIncompleteObjectIsDroppedAndTheCommandKept",
            file_command("FSRename", R"(<m method="fs.rename"><p name="old-path">/a</p></m>)"),
            root + "  xs:command c1 FSRename.FSRename\n"},
        ParseCase{
            "CopyNeedsItsTargetFolder",
            file_command("FSCp", R"(<m method="fs.cp"><p name="file-or-folder">a</p>)"
                                 R"(<p name="from-folder">/x</p></m>)"
                                 R"(<m method="fs.cp"><p name="file-or-folder">a</p>)"
                                 R"(<p name="from-folder">/x</p><p name="to-folder">/y</p></m>)"),
            root + "  xs:command c1 FSCp.FSCp\n    FS_COPY files=[a] from=/x to=/y\n"},
        ParseCase{
            "Move",
            file_command("FSMv", R"(<m method="fs.mv"><p name="file-or-folder"> a b </p>)"
                                 R"(<p name="from-folder">/x</p><p name="to-folder">/y</p></m>)"),
            root + "  xs:command c1 FSMv.FSMv\n    FS_MOVE files=[ a b ] from=/x to=/y\n"},
        ParseCase{"MakedirPathIsNotTestedAgainstTheShares",
                  file_command("FSMkdir", R"(<m method="fs.mkdir"><p name="path">/etc/x</p></m>)"),
                  root + "  xs:command c1 FSMkdir.FSMkdir\n    FS_MAKEDIR path=/etc/x\n"},
        ParseCase{
            "PreviewWithoutSizes",
            file_command("FSFilePreview", R"(<m method="fs.preview"><p name="path">/p</p></m>)"
                                          R"(<m method="fs.preview"><p name="width">1</p></m>)"),
            root + "  xs:command c1 FSFilePreview.FSFilePreview\n"
                   "    FS_PREVIEW path=/p width= height=\n"},
        ParseCase{
            "PreviewSizesAreText",
            file_command("FSFilePreview",
                         R"(<m method="fs.preview"><p name="height">0x10</p><p name="path">/p</p>)"
                         R"(<p name="width"> 7</p></m>)"),
            root + "  xs:command c1 FSFilePreview.FSFilePreview\n"
                   "    FS_PREVIEW path=/p width= 7 height=0x10\n"},
        ParseCase{"AParameterWithoutTextIsSkipped",
                  file_command("FSRename", R"(<m method="fs.rename"><p name="old-path">/a</p>)"
                                           R"(<p name="new-name">b</p><p name="new-name"/>)"
                                           R"(<p name="old-path"><!-- c --></p></m>)"),
                  root + "  xs:command c1 FSRename.FSRename\n    FS_RENAME old=/a new=b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// There is no expected parse here, because the outcome of each row is an exception.
struct RefusedCase {
    const char* name;
    std::string document;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// A fixture of its own, since a parameterized suite is bound to one parameter type.
class RequestParserRefuses : public testing::TestWithParam<RefusedCase> {};

// `std::logic_error` is also the base of `std::length_error` and `std::out_of_range`, so a row
// passes for any of these and the message is not compared. A `boost::bad_lexical_cast` derives
// from `std::bad_cast` and would fail here.
TEST_P(RequestParserRefuses, TheWholeDocument) {
    EXPECT_THROW(pvl::parse_request(GetParam().document), std::logic_error);
}

// Each row leaves out one required value and is otherwise acceptable. The commands name a resource
// word on purpose, because one without any is dropped quietly when it does have an id. An empty
// file-or-folder entry refuses the whole document, unlike the empty rename parameters above, which
// are skipped.
INSTANTIATE_TEST_SUITE_P(
    MissingRequiredValues, RequestParserRefuses,
    testing::Values(
        RefusedCase{"RootWithoutNamespace", R"(<r src="s" dst="d"/>)"},
        RefusedCase{"RootWithoutSource", R"(<r xmlns:xs="x" dst="d"/>)"},
        RefusedCase{"RootWithoutDestination", R"(<r xmlns:xs="x" src="s"/>)"},
        RefusedCase{"TransactionWithoutId",
                    R"(<r xmlns:xs="x" src="s" dst="d"><xs:transaction/></r>)"},
        RefusedCase{"QueryWithoutId", one_transaction(R"(<xs:get resource-id="A"/>)")},
        RefusedCase{"CommandWithoutId", one_transaction(R"(<xs:command resource-type="A"/>)")},
        RefusedCase{"ShareAdditionWithoutId", one_transaction(R"(<xs:add c-resource-id="A"/>)")},
        RefusedCase{"ShareEditWithoutId", one_transaction(R"(<xs:set resource-id="A"/>)")},
        RefusedCase{"ShareDeletionWithoutId", one_transaction(R"(<xs:delete resource-id="A"/>)")},
        RefusedCase{"EntryWithoutText",
                    file_command("FSRm", R"(<m method="fs.rm"><p name="from-folder">/x</p>)"
                                         R"(<p name="file-or-folder"/></m>)")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestParser, RefusesADocumentLongerThanItReadsBeforeReadingIt) {
    const std::string head = R"(<r xmlns:xs="x" src="s" dst="d"><xs:transaction id="t"/></r>)";
    // Blanks may follow the root element, so the padding changes the length and nothing else. The
    // document comes to exactly the limit, and one more blank takes it over.
    const std::string longest = head + std::string(pvl::max_document_length - head.size(), ' ');
    EXPECT_EQ(pvl::parse_request(longest).transactions.size(), 1u);
    try {
        pvl::parse_request(longest + " ");
        ADD_FAILURE() << "a document one byte longer was read";
    } catch (const std::length_error& refusal) {
        // The text spells out the limit of 1048576 bytes and the length one above it, so it must
        // change with `max_document_length`.
        EXPECT_STREQ(refusal.what(), "PVL document of 1048577 bytes refused: more than 1048576");
    }
}

// What the parser's length error says of `document`; "" when the document is read.
std::string refusal_of(const std::string& document) {
    // Only a length error is turned into text. Any other exception leaves the function and fails
    // the test, so a missing value cannot pass for a refusal by size.
    try {
        pvl::parse_request(document);
        return "";
    } catch (const std::length_error& refusal) {
        return refusal.what();
    }
}

// Commands, their method elements and the shares of a collection add up to one count, with 256 as
// the last accepted value. A listing with 256 methods makes 1 + 256 = 257 and is refused. The
// names in a removal do not count, so 3,000 of them in one method come to 2. A share collection
// counts as well as its shares: 1 + 1 + 254 = 256 is read, 255 shares make 257.
TEST(RequestParser, RefusesADocumentOfMoreOperationsAndEntriesThanItCarriesOut) {
    const std::string query =
        R"(<xs:get id="c" resource-id="SystemInfo" resource-type="SystemInfo"/>)";
    // A path outside the shares would end the parse quietly, without an exception. Getting the
    // refusal instead shows that the count is taken first.
    const std::string grab = R"(<m method="fs.grab"><p name="path">/nowhere</p></m>)";
    const std::string name = R"(<p name="file-or-folder">a.txt</p>)";
    const std::string share = R"(<Share><Property_List><Name>s</Name></Property_List></Share>)";
    const auto times = [](const std::string& text, std::size_t count) {
        std::string all;
        for (std::size_t i = 0; i < count; ++i) all += text;
        return all;
    };
    const std::size_t limit = pvl::max_document_operations;
    const std::string listing =
        R"(<xs:get id="g" resource-id="FSGrabNode" resource-type="FSGrabNode">)";
    const std::string removal = R"(<xs:command id="r" resource-id="FSRm" resource-type="FSRm">)";
    const std::string addition =
        R"(<xs:add id="a" c-resource-id="Shares" resource-type="Share"><Share_Collection>)";
    // The part of the message after the count. It holds the limit as written text, as the row
    // names do, so a new `max_document_operations` means changing them too.
    const std::string refused = " commands, methods and their entries refused: more than 256";
    const struct {
        const char* name;
        std::string document;
        std::string refusal;       // "" when it is read
        // Refused rows leave this out, as it is compared only for a document that is read.
        std::size_t commands = 0;  // of a document that is read
    } cases[] = {
        {"256 queries", one_transaction(times(query, limit)), "", limit},
        {"257 queries", one_transaction(times(query, limit + 1)), "PVL document of 257" + refused},
        // No path of them is tested against the shares.
        {"256 methods and their command",
         one_transaction(listing + times(grab, limit) + "</xs:get>"),
         "PVL document of 257" + refused},
        // The names are only read: a removal of many names is one request.
        {"one removal of 3,000 names",
         one_transaction(removal + "<m method=\"fs.rm\">" + times(name, 3000) +
                         "</m></xs:command>"),
         "", 1},
        {"a collection of 254 shares",
         one_transaction(addition + times(share, limit - 2) + "</Share_Collection></xs:add>"), "",
         1},
        {"a collection of 255 shares",
         one_transaction(addition + times(share, limit - 1) + "</Share_Collection></xs:add>"),
         "PVL document of 257" + refused},
        // Its shares are read and added all the same.
        {"a collection of 255 shares that names a method",
         one_transaction(R"(<xs:add id="a" c-resource-id="Shares" resource-type="Share">)"
                         R"(<Share_Collection method="x">)" +
                         times(share, limit - 1) + "</Share_Collection></xs:add>"),
         "PVL document of 257" + refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal_of(c.document), c.refusal);
        // A refused document would throw again here, outside the helper that catches it, so only
        // rows expected to be read are parsed a second time.
        if (c.refusal.empty()) {
            EXPECT_EQ(pvl::parse_request(c.document).transactions.at(0).commands.size(),
                      c.commands);
        }
    }
}

// The reader would cost tens of times the text of tiny elements, and time growing with the square
// of one element's attributes: such documents are refused before the reader sees them.
TEST(RequestParser, RefusesADocumentOfMorePartsThanItReadsBeforeReadingIt) {
    // Repeats `part` as long as the whole, `tail` included, still fits in `length`. The result is
    // thus the fullest document not over the limit, and the length check cannot be what refuses
    // it.
    const auto filled = [](const std::string& head, const std::string& part,
                           const std::string& tail, std::size_t length) {
        std::string text = head;
        while (text.size() + part.size() + tail.size() <= length) text += part;
        return text + tail;
    };
    const std::string head = R"(<r xmlns:xs="x" src="s" dst="d"><xs:transaction id="t">)";
    const std::string tail = "</xs:transaction></r>";
    std::string attributes;
    // The names must differ, because XML forbids the same attribute twice in one element. They run
    // from a0 to a31, which is exactly the limit.
    for (std::size_t i = 0; i < pvl::max_element_attributes; ++i) {
        attributes += " a" + std::to_string(i) + "=\"\"";
    }
    // A removal of 1 MiB of names laid out on lines of their own, as a program would write it.
    const std::string removal =
        filled(head + R"(<xs:command id="r" resource-id="FSRm" resource-type="FSRm">)"
                      "<m method=\"fs.rm\">\n",
               "    <p name=\"file-or-folder\">holiday-photo-0001.jpg</p>\n",
               "</m></xs:command>" + tail, pvl::max_document_length);
    // The counts follow from the frame: head and tail take 76 bytes and hold 2 elements and 4
    // attributes, the namespace declaration included. The remaining 1048500 bytes fit 262125
    // four-byte elements, and 6 more make 262131. The eight-byte pair of comment and text fits
    // 131062 times, which gives 262124 + 6 = 262130, so comments count too. The 33rd attribute is
    // in single quotes, so both ways of quoting have to be counted.
    const struct {
        const char* name;
        std::string document;
        std::string refusal;  // "" when it is read
    } cases[] = {
        {"a removal of 1 MiB of names", removal, ""},
        {"an element of 32 attributes", head + "<e" + attributes + "/>" + tail, ""},
        {"an element of 33 attributes", head + "<e" + attributes + " b=''/>" + tail,
         "PVL document with an element of 33 attributes refused: more than 32"},
        {"1 MiB of empty elements", filled(head, "<a/>", tail, pvl::max_document_length),
         "PVL document of 262131 elements, texts and attributes refused: more than 98304"},
        {"1 MiB of comments and texts", filled(head, "<!---->x", tail, pvl::max_document_length),
         "PVL document of 262130 elements, texts and attributes refused: more than 98304"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal_of(c.document), c.refusal) << c.name;
}

// No path is given, so the test needs no router or share and depends only on how the number is
// converted.
std::string listing_with_attr(const std::string& attr) {
    return file_command("FSGrabNode", R"(<m method="fs.grab"><p name="attr">)" + attr + "</p></m>");
}

TEST(RequestParser, ReadsTheListingAttributeAsASigned16BitNumber) {
    // Both ends of the signed range are accepted, and a plus sign is allowed.
    for (const std::string good : {"-5", "+7", "32767", "-32768", "0"}) {
        EXPECT_NO_THROW(pvl::parse_request(listing_with_attr(good))) << good;
    }
    // 32768 is one above the range, and 65535 would fit only an unsigned number; neither may wrap
    // round to a negative one. Blanks are not trimmed, hexadecimal and fractions are not read, and
    // a sign needs a digit.
    for (const std::string bad : {"32768", "65535", "7 ", " 7", "0x10", "1.5", "+", "-"}) {
        // This exception is not a `std::logic_error`, so a caller that catches only the parser's
        // other refusals does not catch it.
        EXPECT_THROW(pvl::parse_request(listing_with_attr(bad)), boost::bad_lexical_cast) << bad;
    }
}

}  // namespace
