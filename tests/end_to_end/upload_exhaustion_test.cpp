// Uploads built to exhaust the host that takes them as a CGI program: a header line of 100 MiB,
// a million tiny parts, names longer than the system takes, a volume that fills up, many
// uploads of one name at once. Memory stays bounded, the error is said, and nothing that was
// stored before is lost.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "memory_bound.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_router.h"

namespace {

const std::string boundary = "xyz";

std::string part(const std::string& disposition, const std::string& body) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" +
           body + "\r\n";
}

std::string path_part(const std::string& folder) { return part(R"(name="path")", folder + "/"); }

std::string file_part(const std::string& name, const std::string& body) {
    return part(R"(name="file"; filename=")" + name + "\"", body);
}

const std::string stream_end = "--" + boundary + "--\r\n";

/// A stream too large to hold: pieces, each written `times` over.
struct Stream {
    struct Piece {
        std::string text;
        long times;
    };
    std::vector<Piece> pieces;

    Stream& add(const std::string& text, long times = 1) {
        pieces.push_back({text, times});
        return *this;
    }
    long long length() const {
        long long total = 0;
        for (const auto& piece : pieces)
            total += static_cast<long long>(piece.text.size()) * piece.times;
        return total;
    }
};

struct UploadRun {
    int status;
    std::string err;
    long peak_resident_kib;
};

class UploadExhaustion : public ScratchRouterTest {
  protected:
    UploadExhaustion() {
        router.set_nvram("qvagent_log_to_console", "1");
        router.set_nvram("qvagent_log_level", "error");
        write_file(kept, "stored before\n");
    }

    std::map<std::string, std::string> cgi_environment(const Stream& stream) const {
        return {{"CONTENT_TYPE", "multipart/form-data; boundary=" + boundary},
                {"CONTENT_LENGTH", std::to_string(stream.length())}};
    }

    // Feeds the stream on a thread of its own while the host's output is read here, since the
    // host may say more than a pipe holds before it has read its input.
    static UploadRun finish(HostProcess& host, const Stream& stream) {
        std::thread feeder([&] {
            try {
                for (const auto& piece : stream.pieces) {
                    for (long i = 0; i < piece.times; ++i) host.write_input(piece.text);
                }
            } catch (const std::exception&) {
                // The host stopped reading; what it did with the rest is what is checked.
            }
            host.close_input();
        });
        host.read_outputs();
        feeder.join();
        const int status = host.wait_exit();
        return {status, host.err(), host.peak_resident_kib()};
    }

    UploadRun upload(const Stream& stream) {
        HostProcess host({"upload"}, cgi_environment(stream));
        return finish(host, stream);
    }

    std::string music() const { return router.volume(0) + "/music"; }

    const std::string kept = router.volume(0) + "/music/kept.txt";
};

TEST_F(UploadExhaustion, HeaderLineOf100MiBStopsTheStreamAtItsLimit) {
    const UploadRun run =
        upload(Stream()
                   .add(path_part(music()) + file_part("first.txt", "first"))
                   .add("--" + boundary +
                        "\r\nContent-Disposition: form-data; "
                        R"(name="file"; filename=")")
                   .add(std::string(1024 * 1024, 'n'), 100)
                   .add("\"\r\n\r\nbody\r\n" + file_part("after.txt", "after") + stream_end));
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    expect_bounded_memory(run.peak_resident_kib);
    EXPECT_NE(run.err.find("Header of more than 65536 bytes. Stop uploading."), std::string::npos)
        << run.err.substr(0, 2000);
    EXPECT_EQ(tree_contents(music()), (std::map<std::string, std::string>{
                                          {"first.txt", "file: first"},
                                          {"kept.txt", "file: stored before\n"},
                                      }));
}

TEST_F(UploadExhaustion, FileOf64MiBIsWrittenInBoundedMemory) {
    const std::string piece = random_bytes(1024 * 1024);
    const UploadRun run = upload(Stream()
                                     .add(path_part(music()) + "--" + boundary +
                                          "\r\nContent-Disposition: form-data; "
                                          R"(name="file"; filename="big.bin")"
                                          "\r\n\r\n")
                                     .add(piece, 64)
                                     .add("\r\n" + stream_end));
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    expect_bounded_memory(run.peak_resident_kib);
    std::string expected;
    for (int i = 0; i < 64; ++i) expected += piece;
    EXPECT_TRUE(read_file(music() + "/big.bin") == expected);
}

TEST_F(UploadExhaustion, MillionTinyPartsAreReadInBoundedMemory) {
    const UploadRun run =
        upload(Stream()
                   .add(part(R"(name="unknown")", "x"), 1000 * 1000)
                   .add(path_part(music()) + file_part("last.txt", "last") + stream_end));
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    expect_bounded_memory(run.peak_resident_kib);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(music() + "/last.txt"), "last");
}

TEST_F(UploadExhaustion, SenderOfOneByteAtATimeGivesTheSameFile) {
    // CR, LF and the start of a delimiter inside the file, each arriving alone.
    const std::string content = "line\r\n--xy\r\n-\r\r\n--xyQ\r\nend";
    const std::string text = path_part(music()) + file_part("slow.txt", content) + stream_end;
    Stream stream;
    for (const char c : text) stream.add(std::string(1, c));
    const UploadRun run = upload(stream);
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(music() + "/slow.txt"), content);
}

TEST_F(UploadExhaustion, RefusedStreamThatGoesOnInSmallPiecesIsSaidOnce) {
    const UploadRun run = upload(Stream()
                                     .add("preamble\r\n" + path_part(music()))
                                     .add(file_part("never.txt", std::string(1024, 'x')), 1000)
                                     .add(stream_end));
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    std::size_t records = 0;
    for (auto at = run.err.find("parsed not all data!"); at != std::string::npos;
         at = run.err.find("parsed not all data!", at + 1)) {
        ++records;
    }
    EXPECT_EQ(records, 1u) << run.err.substr(0, 1000);
    EXPECT_EQ(tree_contents(music()),
              (std::map<std::string, std::string>{{"kept.txt", "file: stored before\n"}}));
}

TEST_F(UploadExhaustion, NamesLongerThanTheSystemTakesAreRefusedAndTheStreamGoesOn) {
    const std::string long_name(300, 'n');  // above the 255 bytes of one name
    std::string deep;                       // above the 4096 bytes of a path
    while (deep.size() < 5000) deep += "/a";
    const UploadRun run = upload(Stream().add(
        path_part(music()) + file_part(long_name, "long") + file_part("one.txt", "one") +
        path_part(music() + deep) + file_part("deep.txt", "deep") + path_part(music()) +
        file_part("two.txt", "two") + stream_end));
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    EXPECT_NE(run.err.find("Cannot download file - path \"" + music() + "/" + long_name),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Cannot download file - path \"" + music() + deep), std::string::npos)
        << run.err;
    EXPECT_EQ(tree_contents(music()), (std::map<std::string, std::string>{
                                          {"kept.txt", "file: stored before\n"},
                                          {"one.txt", "file: one"},
                                          {"two.txt", "file: two"},
                                      }));
}

TEST_F(UploadExhaustion, FullVolumeStopsTheStreamAndKeepsWhatWasStored) {
    const std::uint64_t room = 1024 * 1024;
    const Stream stream =
        Stream()
            .add(path_part(music()) + file_part("small.txt", "small") + "--" + boundary +
                 "\r\nContent-Disposition: form-data; "
                 R"(name="file"; filename="big.bin")"
                 "\r\n\r\n")
            .add(std::string(64 * 1024, 'b'), 48)
            .add("\r\n" + file_part("after.txt", "after") + part(R"(name="zerofile")", "z.txt") +
                 stream_end);
    HostProcess host({"upload"}, cgi_environment(stream), room);
    const UploadRun run = finish(host, stream);

    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    EXPECT_NE(run.err.find("bad bit is set in output file. Stop uploading."), std::string::npos)
        << run.err.substr(0, 2000);
    // The file whose write was lost is not left in part, and nothing after it is made.
    EXPECT_EQ(tree_contents(music()), (std::map<std::string, std::string>{
                                          {"kept.txt", "file: stored before\n"},
                                          {"small.txt", "file: small"},
                                      }));
}

TEST_F(UploadExhaustion, ManyUploadsOfOneNameAtOnceEachKeepTheirOwnFile) {
    const int uploads = 16;
    std::vector<std::unique_ptr<HostProcess>> hosts;
    std::vector<Stream> streams;
    std::map<std::string, int> expected;  // content to how many files must hold it
    for (int i = 0; i < uploads; ++i) {
        const std::string content = random_bytes(256 * 1024, static_cast<unsigned>(i + 1));
        streams.push_back(
            Stream().add(path_part(music()) + file_part("same.bin", content) + stream_end));
        ++expected["file: " + content];
    }
    for (const auto& stream : streams) {
        hosts.push_back(std::make_unique<HostProcess>(std::vector<std::string>{"upload"},
                                                      cgi_environment(stream)));
    }
    std::vector<std::thread> runs;
    std::vector<UploadRun> results(uploads);
    for (int i = 0; i < uploads; ++i) {
        runs.emplace_back([&, i] { results[i] = finish(*hosts[i], streams[i]); });
    }
    for (auto& run : runs) run.join();

    for (const auto& run : results) EXPECT_EQ(exit_code(run.status), 0) << run.err;
    auto contents = tree_contents(music());
    EXPECT_EQ(contents.size(), uploads + 1u);
    EXPECT_EQ(contents["kept.txt"], "file: stored before\n");
    contents.erase("kept.txt");
    std::map<std::string, int> found;
    std::set<std::string> names, free_names = {"same.bin"};
    for (int i = 1; i < uploads; ++i) free_names.insert("same (" + std::to_string(i) + ").bin");
    for (const auto& [name, content] : contents) {
        ++found[content];
        names.insert(name);
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(names, free_names);
}

}  // namespace
