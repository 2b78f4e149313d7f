// The upload writer: one body, written whole into one scratch tree and in chunks cut anywhere
// into another, makes the same files and folders with the same bytes. Each chunk is a buffer of
// its own, so that a read past its end is caught.
//
// Input: the body of boundary "b", then (read from the end) two bytes for each cut, one for the
// number of cuts and one for the staging buffer's size. Each "@" in the body stands for the folder
// in a share that each writing fills and that is moved aside afterwards; a body holding ".." is
// passed over, since it could reach the tree moved aside.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CmdHandlers/fs_downloader.h"
#include "tests/fuzz/checks.h"
#include "tests/support/file_contents.h"
#include "tests/support/remembered_listings.h"
#include "tests/support/scratch_router.h"

namespace {

namespace fs = boost::filesystem;

const char* const content_type = "multipart/form-data; boundary=b";

// The router, laid out once, whose listings answer from memory. It goes, with its folder, when
// the fuzzer exits.
struct RouterAnsweringFromMemory {
    ScratchRouter router;
    RouterAnsweringFromMemory() { answer_listings_from_memory(router); }
};

const ScratchRouter& router() {
    static const RouterAnsweringFromMemory laid_out;
    return laid_out.router;
}

std::string with_root(const std::string& body, const std::string& root) {
    std::string text;
    for (const char c : body) {
        if (c == '@')
            text += root;
        else
            text += c;
    }
    return text;
}

// Writes `body` into the new folder `root` in chunks ending at `cuts` (ascending), moves the
// folder to `aside` and gives what landed there.
std::map<std::string, std::string> written(const std::string& root, const std::string& aside,
                                           const std::string& body,
                                           const std::vector<std::size_t>& cuts,
                                           std::uint32_t buffer_size) {
    fs::remove_all(aside);
    fs::create_directory(root);
    {
        fs_downloader writer(content_type, buffer_size);
        std::size_t from = 0;
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const std::size_t to = std::max(from, i < cuts.size() ? cuts[i] : body.size());
            const auto chunk = std::make_unique<char[]>(to - from);
            std::copy(body.begin() + from, body.begin() + to, chunk.get());
            const int parsed = writer.parse_data(chunk.get(), static_cast<std::int32_t>(to - from));
            if (parsed != static_cast<int>(to - from)) break;
            from = to;
        }
    }
    fs::rename(root, aside);
    return tree_contents(aside);
}

void show(const char* title, const std::map<std::string, std::string>& tree) {
    std::fprintf(stderr, "%s:\n", title);
    for (const auto& [name, content] : tree) {
        std::fprintf(stderr, "  %s: %zu bytes\n", name.c_str(), content.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint32_t buffer_size = input.ConsumeIntegralInRange<std::uint32_t>(1, 256);
    std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (auto& cut : cuts) cut = input.ConsumeIntegral<std::uint16_t>();
    const std::string body = input.ConsumeRemainingBytesAsString();
    if (body.find("..") != std::string::npos) return 0;

    const std::string share = router().volume(0) + "/music";
    const std::string root = share + "/tree";
    const std::string written_body = with_root(body, root);
    // A cut is an offset into the input's body, moved past the folder each "@" before it became.
    for (auto& cut : cuts) {
        cut = cut % (body.size() + 1);
        cut += std::count(body.begin(), body.begin() + cut, '@') * (root.size() - 1);
    }
    std::sort(cuts.begin(), cuts.end());

    const auto whole = written(root, share + "/whole", written_body, {}, 4096);
    const auto cut = written(root, share + "/split", written_body, cuts, buffer_size);
    if (whole != cut) {
        std::fprintf(stderr, "cut at");
        for (const auto at : cuts) std::fprintf(stderr, " %zu", at);
        std::fprintf(stderr, ", buffer of %u bytes\n", buffer_size);
        show("whole", whole);
        show("cut", cut);
    }
    FUZZ_REQUIRE(whole == cut);
    return 0;
}
