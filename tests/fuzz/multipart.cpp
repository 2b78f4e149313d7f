// The multipart parser: any body, fed in chunks cut anywhere, gives the same parts, headers and
// bytes, and stops at the same byte, as when it is fed whole. Each chunk is a buffer of its own,
// so that a read past its end is caught.
//
// Input: the content type (read as FuzzedDataProvider's random-length string), then the body;
// the chunk cuts are taken from the input's last bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CmdHandlers/header_params.h"
#include "CmdHandlers/multipart_parser.h"
#include "tests/fuzz/checks.h"

namespace {

// The parser's events as one text: header names and values, and body bytes, that arrive in
// pieces are joined, so that where the chunks ended makes no difference.
struct Events {
    std::vector<std::string> tokens;
    char open = 0;  // the kind of the last token when it is a piece that may go on

    void piece(char kind, const char* at, std::size_t length) {
        if (open != kind) tokens.emplace_back(1, kind);
        tokens.back().append(at, length);
        open = kind;
    }
    void event(char kind) {
        // A line of letters without ":" ends the headers, and is no header. The parser hands
        // over only those of its letters that a buffer ended after.
        if (kind == 'H' && open == 'F') tokens.pop_back();
        tokens.emplace_back(1, kind);
        open = 0;
    }
};

Events& events_of(multipart_parser* parser) {
    return *static_cast<Events*>(multipart_parser_get_data(parser));
}

const multipart_parser_callbacks recording = {
    [](multipart_parser* p, const char* at, std::size_t length) {
        events_of(p).piece('F', at, length);
        return 0;
    },
    [](multipart_parser* p, const char* at, std::size_t length) {
        events_of(p).piece('V', at, length);
        return 0;
    },
    [](multipart_parser* p, const char* at, std::size_t length) {
        // An empty span of body carries nothing and may come or not depending on the cuts.
        if (length > 0 || events_of(p).open == 'D') events_of(p).piece('D', at, length);
        return 0;
    },
    [](multipart_parser* p) {
        events_of(p).event('B');
        return 0;
    },
    [](multipart_parser* p) {
        events_of(p).event('H');
        return 0;
    },
    [](multipart_parser* p) {
        events_of(p).event('E');
        return 0;
    },
    [](multipart_parser* p) {
        events_of(p).event('Z');
        return 0;
    },
};

struct ParserFree {
    void operator()(multipart_parser* parser) const { multipart_parser_free(parser); }
};

struct Outcome {
    std::vector<std::string> tokens;
    std::size_t consumed = 0;
};

// Feeds `body` cut at `cuts` (ascending offsets) and stops where the parser stops.
Outcome parse(const std::string& boundary, const std::string& body,
              const std::vector<std::size_t>& cuts) {
    Events events;
    std::unique_ptr<multipart_parser, ParserFree> parser(
        multipart_parser_init(boundary.c_str(), &recording));
    FUZZ_REQUIRE(parser);
    multipart_parser_set_data(parser.get(), &events);

    Outcome outcome;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : body.size();
        const std::size_t length = to - from;
        const auto chunk = std::make_unique<char[]>(length);
        std::copy(body.begin() + from, body.begin() + to, chunk.get());
        const std::size_t used = multipart_parser_execute(parser.get(), chunk.get(), length);
        FUZZ_REQUIRE(used <= length);
        outcome.consumed += used;
        if (used < length) break;
        from = to;
    }
    // A header name is handed over at its ":", or where a buffer ends inside it: the start of
    // one that the stream or a refused byte cut short depends on the cuts, and is no header.
    if (events.open == 'F') events.tokens.pop_back();
    outcome.tokens = std::move(events.tokens);
    return outcome;
}

// Events as one line each: kind letter, then the text of a piece with its bytes escaped.
void show(const char* title, const Outcome& outcome) {
    std::fprintf(stderr, "%s: %zu bytes consumed\n", title, outcome.consumed);
    for (const auto& token : outcome.tokens) {
        std::fprintf(stderr, "  %c ", token[0]);
        for (const char c : token.substr(1)) {
            if (c >= ' ' && c <= '~')
                std::fputc(c, stderr);
            else
                std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
        }
        std::fputc('\n', stderr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string content_type = input.ConsumeRandomLengthString(256);
    std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (auto& cut : cuts) cut = input.ConsumeIntegral<std::uint16_t>();
    const std::string body = input.ConsumeRemainingBytesAsString();
    for (auto& cut : cuts) cut = body.empty() ? 0 : cut % (body.size() + 1);
    std::sort(cuts.begin(), cuts.end());

    const std::string boundary = "--" + get_boundary(content_type);
    const Outcome whole = parse(boundary, body, {});
    const Outcome cut = parse(boundary, body, cuts);
    if (whole.consumed != cut.consumed || whole.tokens != cut.tokens) {
        std::fprintf(stderr, "cut at");
        for (const auto at : cuts) std::fprintf(stderr, " %zu", at);
        show("\nwhole", whole);
        show("cut", cut);
    }
    FUZZ_REQUIRE(whole.consumed == cut.consumed);
    FUZZ_REQUIRE(whole.tokens == cut.tokens);
    return 0;
}
