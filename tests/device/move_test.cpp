#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "core/unique_fd.h"
#include "device/files/file_operations.h"
#include "tests/device/shared_folders.h"
#include "tests/support/file_size_limit.h"

namespace {

namespace fs = boost::filesystem;
using tree = std::map<std::string, std::string>;

using Move = SharedFolders;

void lay_out_tree(const std::string& root) {
    fs::create_directories(root + "/docs/.hidden/empty");
    write_file(root + "/docs/big.bin", random_bytes((std::size_t{2} << 20) + 3));
    write_file(root + "/docs/.hidden/note", "note");
    write_file(root + "/docs/empty.txt", "");
    fs::create_symlink("big.bin", root + "/docs/link");
}

TEST_F(Move, RenamesWithinAVolumeUnderAFreeName) {
    fs::create_directory(music + "/my.docs");
    write_file(music + "/my.docs/a", "a");
    fs::create_directory(photos + "/my.docs");
    EXPECT_TRUE(HVS::move_files({"my.docs", "missing"}, music, photos));
    EXPECT_EQ(tree_contents(photos), (tree{
                                         {"my.docs", "folder"},
                                         {"my (1).docs", "folder"},
                                         {"my (1).docs/a", "file: a"},
                                     }));
    EXPECT_TRUE(fs::is_empty(music));
}

TEST_F(Move, CarriesATreeBetweenFileSystemsUnchanged) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    lay_out_tree(music);
    tree expected = tree_contents(music + "/docs");
    expected["link"] = expected["big.bin"];  // a copy reads through links that stay in the shares
    write_file(music + "/single.txt", "single");

    EXPECT_TRUE(HVS::move_files({"docs", "single.txt"}, music, other_volume));

    EXPECT_EQ(tree_contents(other_volume + "/docs"), expected);
    EXPECT_EQ(read_file(other_volume + "/single.txt"), "single");
    EXPECT_TRUE(fs::is_empty(music));
}

// Pages of `path` that the kernel holds and has not yet written to the disk, from the page-cache
// state that Linux reports since 6.5 (cachestat); nothing where the kernel, an emulator or a
// sandbox does not offer that call.
std::optional<std::uint64_t> unwritten_pages(const std::string& path) {
    struct {
        std::uint64_t offset = 0, length = 0;  // length 0: to the end of the file
    } range;
    struct {
        std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
    } state{};
    constexpr long cachestat_call = 451;  // the same number on every architecture
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    const long done = ::syscall(cachestat_call, fd, &range, &state, 0u);
    const int error = errno;
    ::close(fd);
    if (done != 0 && (error == ENOSYS || error == EPERM)) return std::nullopt;
    if (done != 0) throw std::runtime_error("cannot read the page-cache state of " + path);
    return state.dirty + state.writeback;
}

bool lies_in_memory(const std::string& path) {
    struct statfs system;
    constexpr long tmpfs_magic = 0x01021994;
    return ::statfs(path.c_str(), &system) != 0 || system.f_type == tmpfs_magic;
}

// A final "/" belongs to no name of its own: the folder before it is moved, and nothing beside it.
TEST_F(Move, CarriesAFolderNamedWithAFinalSlashBetweenFileSystems) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    fs::create_directory(music + "/album");
    write_file(music + "/album/track", "t");
    write_file(music + "/song", "s");

    EXPECT_TRUE(HVS::move_files({"album/"}, music, other_volume));

    EXPECT_EQ(tree_contents(other_volume), (tree{{"album", "folder"}, {"album/track", "file: t"}}));
    EXPECT_EQ(tree_contents(music), (tree{{"song", "file: s"}}));
}

TEST_F(Move, PutsTheCopyOnTheDiskBetweenVolumesBeforeItAnswers) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    if (lies_in_memory(music)) GTEST_SKIP() << "the scratch folders have no disk beneath them";
    fs::create_directory(other_volume + "/docs");
    write_file(other_volume + "/docs/inner.bin", random_bytes(std::size_t{1} << 20, 2));
    write_file(other_volume + "/single.bin", random_bytes(std::size_t{1} << 20, 3));

    ASSERT_TRUE(HVS::move_files({"docs", "single.bin"}, other_volume, music));

    ASSERT_TRUE(fs::is_empty(other_volume));
    for (const std::string moved : {"/docs/inner.bin", "/single.bin"}) {
        const std::optional<std::uint64_t> unwritten = unwritten_pages(music + moved);
        if (!unwritten) GTEST_SKIP() << "the kernel does not tell the page-cache state of a file";
        EXPECT_EQ(*unwritten, 0u) << moved;
    }
}

TEST_F(Move, KeepsTheSourceWhenTheTargetVolumeIsFull) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    lay_out_tree(music);
    write_file(music + "/big.bin", random_bytes(std::size_t{1} << 20));
    const tree before = tree_contents(music);

    EXPECT_TRUE(run_with_file_size_limit(64 << 10, [&] {
        return !HVS::move_files({"docs", "big.bin"}, music, other_volume);
    }));

    EXPECT_EQ(tree_contents(music), before);
    EXPECT_FALSE(fs::exists(other_volume + "/big.bin"));
    EXPECT_FALSE(fs::exists(other_volume + "/docs/big.bin"));
}

TEST_F(Move, KeepsWhatItCannotCarryBetweenVolumesAndMovesTheRest) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    fs::create_symlink(music + "/nowhere", music + "/dangling");
    write_file(outside + "/secret", "secret");
    fs::create_directory(music + "/album");
    fs::create_symlink(outside + "/secret", music + "/album/secret");
    write_file(music + "/song", "s");

    EXPECT_FALSE(HVS::move_files({"dangling", "album", "song"}, music, other_volume));

    EXPECT_EQ(tree_contents(music), (tree{
                                        {"dangling", "link to " + music + "/nowhere"},
                                        {"album", "folder"},
                                        {"album/secret", "link to " + outside + "/secret"},
                                    }));
    // The album's copy lacked the link it could not take: it is not left beside its source.
    EXPECT_EQ(tree_contents(other_volume), (tree{{"song", "file: s"}}));
}

TEST_F(Move, MovesNothingOutOfOrIntoPlacesOutsideTheShares) {
    write_file(music + "/song", "s");
    write_file(outside + "/secret", "secret");
    fs::create_symlink(outside, music + "/out");
    EXPECT_FALSE(HVS::move_files({"song"}, music, outside));
    EXPECT_FALSE(HVS::move_files({"song"}, music, music + "/out"));
    EXPECT_FALSE(HVS::move_files({"secret"}, music + "/out", photos));
    EXPECT_FALSE(HVS::move_files({"."}, music, photos));
    EXPECT_EQ(tree_contents(outside), (tree{{"secret", "file: secret"}}));
    EXPECT_EQ(read_file(music + "/song"), "s");
    EXPECT_TRUE(fs::is_empty(photos));
}

TEST_F(Move, GivesFalseForAMissingFolder) {
    EXPECT_TRUE(HVS::move_files({}, music, photos));
    EXPECT_FALSE(HVS::move_files({}, music + "/missing", photos));
    EXPECT_FALSE(HVS::move_files({}, music, photos + "/missing"));
}

// Holds the first read of one file until `on_first_read` has run, so that a test can change
// things at that very moment of a copy. The read is held by the kernel (a permission event of
// fanotify) and let go as soon as the action is done: no timing is involved. `on_first_read`
// gets a descriptor of the file being read.
class ReadGate {
  public:
    ReadGate(const std::string& file, std::function<void(int)> on_first_read)
        : on_first_read_(std::move(on_first_read)) {
        events_ = HVS::unique_fd(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY));
        std::tie(stop_reader_, stop_writer_) = HVS::unique_fd::pipe();
        if (!events_.valid() || fanotify_mark(events_.get(), FAN_MARK_ADD, FAN_ACCESS_PERM,
                                              AT_FDCWD, file.c_str()) != 0) {
            events_.reset();
            return;
        }
        answerer_ = std::thread([this] { answer(); });
    }
    ~ReadGate() {
        if (answerer_.joinable()) {
            if (::write(stop_writer_.get(), "", 1) != 1) ADD_FAILURE() << "cannot stop the gate";
            answerer_.join();
        }
    }
    ReadGate(const ReadGate&) = delete;
    ReadGate& operator=(const ReadGate&) = delete;

    /// False where the kernel does not hold reads for us (no fanotify, or not allowed).
    bool holds() const { return events_.valid(); }

  private:
    void answer() {
        bool first = true;
        for (;;) {
            pollfd ready[2] = {{events_.get(), POLLIN, 0}, {stop_reader_.get(), POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0 && errno != EINTR) return ADD_FAILURE() << "poll";
            if (ready[1].revents) return;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t got = ::read(events_.get(), buffer, sizeof buffer);
            if (got <= 0) continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = got; FAN_EVENT_OK(event, left);
                 event = FAN_EVENT_NEXT(event, left)) {
                const HVS::unique_fd file(event->fd);
                if (first) on_first_read_(file.get());
                first = false;
                const fanotify_response allow{event->fd, FAN_ALLOW};
                if (::write(events_.get(), &allow, sizeof allow) != sizeof allow)
                    ADD_FAILURE() << "cannot let a read go";
            }
        }
    }

    std::function<void(int)> on_first_read_;
    HVS::unique_fd events_, stop_reader_, stop_writer_;
    std::thread answerer_;
};

void append_to(int file, const std::string& more) {
    const std::string itself = "/proc/self/fd/" + std::to_string(file);
    const HVS::unique_fd end(::open(itself.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!end.valid() || ::write(end.get(), more.data(), more.size()) != ssize_t(more.size()))
        ADD_FAILURE() << "cannot append to the file being read";
}

// Between volumes a move is a copy and a removal. Whatever someone adds to the source or writes
// into it while the copy runs is not in the copy, and stays: only what the copy took unchanged
// is removed, and the move fails.
TEST_F(Move, RemovesBetweenVolumesOnlyWhatTheCopyTookUnchanged) {
    if (!has_other_volume()) GTEST_SKIP() << "/dev/shm is not another file system";
    const tree moved{
        {"album", "folder"},     {"album/a.txt", "file: a"},     {"album/b.txt", "file: b"},
        {"album/sub", "folder"}, {"album/sub/c.txt", "file: c"}, {"song", "file: s"},
    };
    struct row {
        const char* change;
        std::string held;  // the file whose read is held while the change is made
        bool appends;      // whether that file is appended to meanwhile
        bool adds;         // whether a file and a folder are added to the album meanwhile
        bool answer;
        tree source_after;
        tree changed_in_copy;
    };
    const row rows[] = {
        {"nothing", "album/a.txt", false, false, true, {}, {}},
        {"a file added and one appended in the tree",
         "album/sub/c.txt",
         true,
         true,
         false,
         {{"album", "folder"},
          {"album/late.txt", "file: late"},
          {"album/new", "folder"},
          {"album/sub", "folder"},
          {"album/sub/c.txt", "file: c+more"}},
         {{"album/sub/c.txt", "file: c+more"}}},
        {"the moved file appended",
         "song",
         true,
         false,
         false,
         {{"song", "file: s+more"}},
         {{"song", "file: s+more"}}},
    };
    for (const row& r : rows) {
        fs::remove_all(music + "/album");
        fs::remove_all(other_volume + "/album");
        fs::remove(other_volume + "/song");
        fs::create_directories(music + "/album/sub");
        for (const auto& [name, content] : moved) {
            if (content.rfind("file: ", 0) == 0) write_file(music + "/" + name, content.substr(6));
        }
        bool answer = false;
        {
            const ReadGate gate(music + "/" + r.held, [&](int file) {
                if (r.appends) append_to(file, "+more");
                if (!r.adds) return;
                write_file(music + "/album/late.txt", "late");
                fs::create_directory(music + "/album/new");
            });
            if (!gate.holds() && geteuid() != 0) GTEST_SKIP() << "only root can hold a read";
            if (!gate.holds()) GTEST_SKIP() << "the kernel holds no read for this test";
            answer = HVS::move_files({"album", "song"}, music, other_volume);
        }
        tree copied = moved;
        for (const auto& [name, content] : r.changed_in_copy) copied[name] = content;
        EXPECT_EQ(answer, r.answer) << r.change;
        EXPECT_EQ(tree_contents(music), r.source_after) << r.change;
        EXPECT_EQ(tree_contents(other_volume), copied) << r.change;
    }
}

}  // namespace
