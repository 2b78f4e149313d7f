#include "device/files/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/other_file_system.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;
using HVS::durability;
using HVS::target_name;

// Copies the file at `source` into a new file at `target`, from their folders opened here as the
// file operations open them.
HVS::file_copy_result copy_file(const std::string& source, const std::string& target,
                                target_name naming, durability durable) {
    const HVS::unique_fd folder(
        ::open(fs::path(source).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const HVS::unique_fd into(
        ::open(fs::path(target).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || !into.valid()) throw std::runtime_error("cannot open " + target);
    struct stat status;
    const HVS::unique_fd from(
        ::openat(folder.get(), fs::path(source).filename().c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.valid() || ::fstat(from.get(), &status) != 0)
        throw std::runtime_error("cannot open " + source);
    return HVS::copy_open_file(from.get(), status.st_mode, into.get(), target, naming, durable);
}

class FileCopy : public testing::Test {
  protected:
    // The target folders: one beside the source, one on another file system when there is one.
    std::vector<std::string> target_folders() {
        std::vector<std::string> folders{scratch / "same"};
        fs::create_directory(folders.front());
        if (other.is_apart_from(scratch.path())) folders.push_back(other.path());
        return folders;
    }
    ScratchFolder scratch;
    OtherFileSystemFolder other;
};

TEST_F(FileCopy, CopiesEveryByteWithinAndBetweenFileSystems) {
    const std::size_t sizes[] = {0, 1, (std::size_t{3} << 20) + 7};
    for (const std::string& folder : target_folders()) {
        for (const std::size_t size : sizes) {
            const std::string content = random_bytes(size, static_cast<unsigned>(size));
            const std::string name = std::to_string(size);
            write_file(scratch / name, content);
            ::chmod((scratch / name).c_str(), 0640);
            const auto copied = copy_file(scratch / name, folder + "/" + name, target_name::exact,
                                          durability::on_disk);
            ASSERT_FALSE(copied.failure)
                << folder << " " << size << ": " << copied.failure.message();
            EXPECT_EQ(copied.target.string(), folder + "/" + name);
            EXPECT_EQ(read_file(folder + "/" + name), content) << folder << " " << size;
            EXPECT_EQ(fs::status(folder + "/" + name).permissions(), fs::perms(0640));
        }
    }
}

TEST_F(FileCopy, NeverReplacesATakenTarget) {
    write_file(scratch / "a.txt", "new");
    write_file(scratch / "b.txt", "kept");
    const auto refused =
        copy_file(scratch / "a.txt", scratch / "b.txt", target_name::exact, durability::on_disk);
    EXPECT_EQ(refused.failure, std::errc::file_exists);
    EXPECT_EQ(read_file(scratch / "b.txt"), "kept");

    const auto renamed = copy_file(scratch / "a.txt", scratch / "b.txt", target_name::first_free,
                                   durability::on_disk);
    EXPECT_FALSE(renamed.failure);
    EXPECT_EQ(renamed.target.string(), scratch / "b (1).txt");
    EXPECT_EQ(read_file(scratch / "b (1).txt"), "new");
}

TEST_F(FileCopy, LeavesNoPartialFileWhenTheTargetCannotTakeIt) {
    const std::string content = random_bytes(std::size_t{1} << 20);
    write_file(scratch / "big", content);
    for (const std::string& folder : target_folders()) {
        const std::string target = folder + "/big";
        EXPECT_TRUE(run_with_file_size_limit(64 << 10, [&] {
            const auto copied =
                copy_file(scratch / "big", target, target_name::exact, durability::on_disk);
            return copied.failure == std::errc::file_too_large;
        })) << folder;
        EXPECT_FALSE(fs::exists(target)) << folder;
        EXPECT_EQ(read_file(scratch / "big"), content);
    }
}

// What happened to the entries of a folder while a watch on it lasted, as the kernel reported it.
class FolderEvents {
  public:
    explicit FolderEvents(const std::string& folder) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd < 0 || inotify_add_watch(fd, folder.c_str(), IN_ALL_EVENTS) < 0)
            throw std::runtime_error("cannot watch " + folder);
    }
    ~FolderEvents() { ::close(fd); }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    struct event {
        std::uint32_t mask;
        std::string name;
    };
    /// The events reported so far, oldest first.
    std::vector<event> read() const {
        std::vector<event> events;
        alignas(inotify_event) char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) return events;
            for (ssize_t at = 0; at < got;) {
                const auto* one = reinterpret_cast<const inotify_event*>(buffer + at);
                events.push_back({one->mask, one->len ? one->name : ""});
                at += static_cast<ssize_t>(sizeof(inotify_event) + one->len);
            }
        }
    }

  private:
    int fd;
};

// A reader that opens the copy by its name finds it whole: it is written under another name and
// gets its own once complete, also when the copy fails half way.
TEST_F(FileCopy, WritesUnderAnotherNameAndGivesTheCopyItsNameOnlyWhenWhole) {
    const std::string content = random_bytes(std::size_t{1} << 20, 7);
    write_file(scratch / "song.bin", content);
    for (const std::string& folder : target_folders()) {
        for (const bool fails : {false, true}) {
            const FolderEvents events(folder);
            const auto copy = [&] {
                return !copy_file(scratch / "song.bin", folder + "/song.bin",
                                  target_name::first_free, durability::when_the_system_writes)
                            .failure;
            };
            if (fails) {
                EXPECT_TRUE(run_with_file_size_limit(64 << 10, [&] { return !copy(); })) << folder;
            } else {
                EXPECT_TRUE(copy()) << folder;
            }
            bool named = false;
            for (const auto& [mask, name] : events.read()) {
                if (name != "song.bin") continue;
                EXPECT_FALSE(mask & (IN_MODIFY | IN_CLOSE_WRITE))
                    << folder << ": written as itself";
                named = named || (mask & (IN_MOVED_TO | IN_CREATE));
            }
            EXPECT_EQ(named, !fails) << folder;
            if (fails) {
                EXPECT_TRUE(fs::is_empty(folder)) << folder;
                continue;
            }
            EXPECT_EQ(read_file(folder + "/song.bin"), content) << folder;
            fs::remove(folder + "/song.bin");
            EXPECT_TRUE(fs::is_empty(folder)) << folder;
        }
    }
}

// A name that someone takes while the copy is written is passed over for the next free variant
// of the name asked for, as if it had been taken before: "x (2).txt", not a variant of the
// variant. The content comes from a pipe, so that the copy waits while the name is taken.
TEST_F(FileCopy, PassesOverANameTakenWhileTheCopyIsWrittenForTheNextFreeOne) {
    write_file(scratch / "x.txt", "first");
    const HVS::unique_fd folder(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const HVS::unique_fd watch(inotify_init1(IN_CLOEXEC));
    ASSERT_TRUE(folder.valid() && watch.valid());
    ASSERT_GE(inotify_add_watch(watch.get(), scratch.path().c_str(), IN_CREATE), 0);
    HVS::unique_fd reader, writer;
    std::tie(reader, writer) = HVS::unique_fd::pipe();
    std::thread taker([&] {
        // The first file made is the copy's temporary one: its name is chosen by then.
        alignas(inotify_event) char events[4096];
        if (::read(watch.get(), events, sizeof events) <= 0) ADD_FAILURE() << "no event";
        write_file(scratch / "x (1).txt", "taken meanwhile");
        writer.reset();
    });
    const HVS::file_copy_result copied =
        HVS::copy_open_file(reader.get(), 0644, folder.get(), scratch / "x.txt",
                            target_name::first_free, durability::when_the_system_writes);
    taker.join();
    EXPECT_FALSE(copied.failure) << copied.failure.message();
    EXPECT_EQ(copied.target, fs::path(scratch / "x (2).txt"));
    EXPECT_EQ(read_file(scratch / "x (1).txt"), "taken meanwhile");
    EXPECT_EQ(read_file(scratch / "x (2).txt"), "");
}

}  // namespace
