// The multipart parser against streams written by hand, whole and cut into buffers.

#include "CmdHandlers/multipart_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string B = "--XyZ";

// Records every callback as "kind:bytes" (or the bare kind), and stops at one chosen event.
struct Recorder {
    std::vector<std::string> events;
    std::string stop_at;  // an event's kind; the parser is stopped there
    multipart_parser* parser = nullptr;

    static Recorder& of(multipart_parser* p) {
        return *static_cast<Recorder*>(multipart_parser_get_data(p));
    }
    int add(const std::string& kind, const char* at = nullptr, std::size_t length = 0) {
        events.push_back(at ? kind + ":" + std::string(at, length) : kind);
        return kind == stop_at;
    }
    template <const char* kind>
    static int data(multipart_parser* p, const char* at, std::size_t length) {
        return of(p).add(kind, at, length);
    }
    template <const char* kind>
    static int notice(multipart_parser* p) {
        return of(p).add(kind);
    }
};

constexpr char field[] = "field", value[] = "value", data[] = "data", begin[] = "begin",
               headers[] = "headers", end[] = "end", body_end[] = "body_end";
const multipart_parser_callbacks recording = {
    Recorder::data<field>,      Recorder::data<value>,     Recorder::data<data>,
    Recorder::notice<begin>,    Recorder::notice<headers>, Recorder::notice<end>,
    Recorder::notice<body_end>,
};

class Parser {
  public:
    explicit Parser(const std::string& boundary = B)
        : parser(multipart_parser_init(boundary.c_str(), &recording)) {
        multipart_parser_set_data(parser, &recorder);
    }
    ~Parser() { multipart_parser_free(parser); }
    std::size_t feed(const std::string& bytes) {
        return multipart_parser_execute(parser, bytes.data(), bytes.size());
    }
    std::vector<std::string>& events() { return recorder.events; }
    void stop_at(const std::string& kind) { recorder.stop_at = kind; }

    // The events with consecutive pieces of one kind joined and empty pieces left out: what
    // stays the same wherever the buffers end.
    std::vector<std::string> joined() const {
        std::vector<std::string> out;
        for (const std::string& event : recorder.events) {
            const auto colon = event.find(':');
            const std::string kind = event.substr(0, colon);
            if (colon != std::string::npos && colon + 1 == event.size()) continue;
            if (!out.empty() && colon != std::string::npos &&
                out.back().compare(0, colon + 1, kind + ":") == 0) {
                out.back() += event.substr(colon + 1);
            } else {
                out.push_back(event);
            }
        }
        return out;
    }

    multipart_parser* parser;

  private:
    Recorder recorder;
};

using Events = std::vector<std::string>;

// Two parts: a quoted disposition; then blanks before a value, a tab inside it, a lone CR in the
// body and a delimiter that breaks off after three bytes of B; then trailing text.
const std::string two_parts =
    B + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nhello\r\n" + B +
    "\r\nX-A:  v\tw\r\n\r\nb\rc\r\n--Xq\r\n" + B + "--\r\ntrailing text";

TEST(MultipartParser, ReportsHeadersBodiesAndEventsOfEachPart) {
    Parser parser;
    EXPECT_EQ(parser.feed(two_parts), two_parts.size());
    EXPECT_EQ(parser.events(),
              (Events{"begin", "field:Content-Disposition", "value:form-data; name=\"a\"",
                      "headers", "data:hello", "end", "begin", "field:X-A", "value:v\tw", "headers",
                      "data:b", "data:\r", "data:c", "data:\r\n--X", "data:q", "end", "body_end"}));
}

TEST(MultipartParser, GivesTheSameCallbacksWhereverTheBuffersEnd) {
    Parser whole;
    whole.feed(two_parts);
    for (std::size_t cut = 0; cut <= two_parts.size(); ++cut) {
        Parser split;
        EXPECT_EQ(split.feed(two_parts.substr(0, cut)), cut);
        EXPECT_EQ(split.feed(two_parts.substr(cut)), two_parts.size() - cut);
        EXPECT_EQ(split.joined(), whole.joined()) << "cut at " << cut;
    }
    Parser bytewise;
    for (char c : two_parts) ASSERT_EQ(bytewise.feed(std::string(1, c)), 1u);
    EXPECT_EQ(bytewise.joined(), whole.joined());
}

TEST(MultipartParser, MatchesADelimiterSplitOverTwoBuffers) {
    const std::string head = B + "\r\nA: b\r\n\r\nbody\r\n--X";
    Parser parser;
    parser.feed(head);
    parser.events().push_back("|");
    parser.feed("yZ--");
    EXPECT_EQ(parser.events(), (Events{"begin", "field:A", "value:b", "headers", "data:body", "|",
                                       "end", "body_end"}));

    Parser broken;
    broken.feed(head);
    broken.events().push_back("|");
    broken.feed("yy");
    EXPECT_EQ(broken.events(), (Events{"begin", "field:A", "value:b", "headers", "data:body", "|",
                                       "data:\r\n--Xy", "data:y"}));
}

TEST(MultipartParser, ReportsEmptyValuesAndEndsTheHeadersAtALineWithoutColon) {
    Parser parser;
    const std::string stream = B + "\r\nEmpty:\r\nBare\r\nbody";
    EXPECT_EQ(parser.feed(stream), stream.size());
    EXPECT_EQ(parser.events(), (Events{"begin", "field:Empty", "value:", "headers", "data:body"}));
}

struct Refusal {
    const char* name;
    std::string stream;
    std::size_t offset;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class MultipartRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(MultipartRefusal, StopsAtTheByteTheGrammarRefuses) {
    Parser parser;
    EXPECT_EQ(parser.feed(GetParam().stream), GetParam().offset);
}

const std::string part = B + "\r\nA: b\r\n\r\nbody\r\n" + B;

INSTANTIATE_TEST_SUITE_P(
    Streams, MultipartRefusal,
    testing::Values(Refusal{"Preamble", "preamble\r\n" + B + "\r\n", 0},
                    Refusal{"LeadingLineBreak", "\r\n" + B + "\r\n", 0},
                    Refusal{"OnlyTheClosingDelimiter", B + "--", B.size()},
                    Refusal{"NoLineFeedAfterTheFirstDelimiter", B + "\rx", B.size() + 1},
                    Refusal{"DigitInHeaderName", B + "\r\nX1: v\r\n", B.size() + 3},
                    Refusal{"UnderscoreInHeaderName", B + "\r\nX_Y: v\r\n", B.size() + 3},
                    Refusal{"SpaceBeforeColon", B + "\r\nXY : v\r\n", B.size() + 4},
                    Refusal{"NoLineFeedAfterValue", B + "\r\nA: b\rq", B.size() + 7},
                    Refusal{"NoLineFeedAfterHeaders", B + "\r\nAb\rq", B.size() + 5},
                    Refusal{"LetterAfterDelimiter", part + "q", part.size()},
                    Refusal{"LetterAfterOneHyphen", part + "-q", part.size() + 1},
                    Refusal{"LetterAfterDelimiterCR", part + "\rq", part.size() + 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MultipartParser, GoesOnFromTheStateBeforeARefusedByte) {
    Parser parser;
    EXPECT_EQ(parser.feed(B + "q"), B.size());
    EXPECT_EQ(parser.feed("\r\nA: b\r\n"), 8u);
    EXPECT_EQ(parser.events(), (Events{"begin", "field:A", "value:b"}));
}

TEST(MultipartParser, StopsAtTheByteWhoseCallbackSaidSo) {
    Parser parser;
    parser.stop_at("data");
    const std::string stream = B + "\r\nA: b\r\n\r\nbody\r\n" + B + "--";
    EXPECT_EQ(parser.feed(stream), stream.find("body\r") + 4);
    EXPECT_EQ(parser.events().back(), "data:body");

    Parser at_end;
    at_end.stop_at("data");
    const std::string cut = B + "\r\nA: b\r\n\r\nbo";
    EXPECT_EQ(at_end.feed(cut), cut.size() - 1);  // the last byte, which ends the piece
}

TEST(MultipartParser, HoldsNoByteBeyondAWholeDelimiterAfterAStopAtItsEnd) {
    Parser parser;
    parser.stop_at("end");
    const std::string stream = B + "\r\nA: b\r\n\r\nx\r\n" + B;
    EXPECT_EQ(parser.feed(stream), stream.size() - 1);
    // A zero byte is the one that the end of the copied boundary would take as matching it.
    EXPECT_EQ(parser.feed(std::string("\0y", 2)), 2u);
    EXPECT_EQ(parser.events(), (Events{"begin", "field:A", "value:b", "headers", "data:x", "end",
                                       "data:\r\n" + B, std::string("data:\0y", 7)}));
}

TEST(MultipartParser, ReadsNothingFromAnEmptyBufferOrAnInvalidState) {
    Parser parser;
    EXPECT_EQ(parser.feed(""), 0u);
    EXPECT_TRUE(parser.events().empty());
    parser.parser->state = 1;
    EXPECT_EQ(parser.feed(B), 0u);
    parser.parser->state = s_end + 1;
    EXPECT_EQ(parser.feed(B), 0u);
    EXPECT_TRUE(parser.events().empty());
}

}  // namespace
