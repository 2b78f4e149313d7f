// The multipart parser against streams written by hand, whole and cut into buffers.

#include "CmdHandlers/multipart_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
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
                      "data:b\rc\r\n--Xq", "end", "body_end"}));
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

// The joined events of `stream` fed in the pieces that `cuts` (ascending offsets) make.
std::vector<std::string> parsed_in_pieces(const std::string& boundary, const std::string& stream,
                                          const std::vector<std::size_t>& cuts) {
    Parser parser(boundary);
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        EXPECT_EQ(parser.feed(stream.substr(from, cut - from)), cut - from) << "piece at " << from;
        from = cut;
    }
    EXPECT_EQ(parser.feed(stream.substr(from)), stream.size() - from);
    return parser.joined();
}

// Every way of cutting `stream` once, and into pieces of every size, gives `expected`.
void expect_wherever_the_buffers_end(const std::string& boundary, const std::string& stream,
                                     const Events& expected) {
    EXPECT_EQ(parsed_in_pieces(boundary, stream, {}), expected) << "whole";
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        EXPECT_EQ(parsed_in_pieces(boundary, stream, {cut}), expected) << "cut at " << cut;
    }
    for (std::size_t size = 1; size < stream.size(); ++size) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = size; at < stream.size(); at += size) cuts.push_back(at);
        EXPECT_EQ(parsed_in_pieces(boundary, stream, cuts), expected) << "pieces of " << size;
    }
}

// Bytes that a delimiter search trips over: line breaks, hyphens, the letters of the boundary and
// bytes of every value, drawn with a fixed seed; every whole delimiter is broken up.
std::string tricky_bytes(const std::string& boundary, std::size_t length, unsigned seed) {
    const std::string alphabet = "\r\r\r\n\n--" + boundary + std::string("\0\xff\x80 a", 5);
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned pick = (seed >> 16) % (alphabet.size() + 8);
        bytes += pick < alphabet.size() ? alphabet[pick] : static_cast<char>(seed >> 8);
    }
    const std::string delimiter = "\r\n" + boundary;
    for (auto at = bytes.find(delimiter); at != std::string::npos; at = bytes.find(delimiter))
        bytes[at + 1] = 'x';
    return bytes;
}

std::string framed(const std::string& boundary, const std::vector<std::string>& bodies) {
    std::string stream = boundary;
    for (const std::string& body : bodies) stream += "\r\nA: v\r\n\r\n" + body + "\r\n" + boundary;
    return stream + "--\r\n";
}

TEST(MultipartParser, FindsEveryDelimiterAfterTrickyBodiesWhereverTheBuffersEnd) {
    for (const std::string& boundary : {B, std::string("--")}) {
        const std::string delimiter = "\r\n" + boundary;
        std::vector<std::string> bodies = {
            "", "\r", "\n", "\r\n", "--", "\r\r", "\r\n\r\n", boundary, "x" + boundary + "\r"};
        for (std::size_t k = 1; k < delimiter.size(); ++k) {
            bodies.push_back(delimiter.substr(0, k));        // a match broken by the end
            bodies.push_back(delimiter.substr(0, k) + "q");  // ... by a letter
            bodies.push_back(delimiter.substr(0, k) + delimiter.substr(0, k));  // ... by a CR
        }
        bodies.push_back(tricky_bytes(boundary, 90, 7));
        // CRs so close together that the search for the next delimiter changes its method.
        bodies.push_back(std::string(200, '\r') + delimiter.substr(0, delimiter.size() - 1) +
                         std::string(100, '\r') + "x");
        // Delimiters broken only next to their last byte, one after another, then a whole one
        // cut short: each holds the first and the last byte where a delimiter would.
        std::string near = delimiter;
        near[near.size() - 2] = 'q';
        std::string nears;
        for (int i = 0; i < 80; ++i) nears += near;
        bodies.push_back(nears + delimiter.substr(0, delimiter.size() - 1) + "x" + nears);
        for (std::size_t first = 0; first < bodies.size(); first += 4) {
            const std::vector<std::string> some(
                bodies.begin() + first, bodies.begin() + std::min(first + 4, bodies.size()));
            Events expected;
            for (const std::string& body : some) {
                for (const char* event : {"begin", "field:A", "value:v", "headers"})
                    expected.push_back(event);
                if (!body.empty()) expected.push_back("data:" + body);
                expected.push_back("end");
            }
            expected.push_back("body_end");
            SCOPED_TRACE("boundary " + boundary + ", bodies from " + std::to_string(first));
            expect_wherever_the_buffers_end(boundary, framed(boundary, some), expected);
        }
    }
}

// A boundary with a CR in it, or none at all, is matched as a byte-wise matcher would: a match
// that breaks resumes at the byte that broke it, so some delimiters go unseen; that too must not
// depend on where the buffers end.
TEST(MultipartParser, MatchesAnOddBoundaryTheSameWhereverTheBuffersEnd) {
    for (const std::string& boundary : {std::string("--a\rb"), std::string()}) {
        const std::string stream = framed(
            boundary, {tricky_bytes(boundary, 60, 3), "\r\n--a", "\r\n--a\r\n--a\r", "x\r\n"});
        SCOPED_TRACE("boundary of " + std::to_string(boundary.size()) + " bytes");
        expect_wherever_the_buffers_end(boundary, stream, parsed_in_pieces(boundary, stream, {}));
    }
    EXPECT_EQ(parsed_in_pieces("--a\rb", framed("--a\rb", {"\r\n--a"}), {}),
              (Events{"begin", "field:A", "value:v", "headers", "data:\r\n--a\r\n--a\rb--"}));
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
