// The logger as a host process sees it: each test writes the nvram settings, runs the core host
// and reads what reached the console, the log files and a UDP socket of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/nvram_helpers.h"
#include "tests/core/host_process.h"
#include "tests/core/syslog_collector.h"
#include "tests/support/file_modes.h"
#include "tests/support/planted_entries.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = boost::filesystem;
using settings = std::vector<std::pair<std::string, std::string>>;

// A final line break adds no empty line: "a\nb\n" gives two entries, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each accepted record of the host's "log-records" scenario, after the process id.
const std::vector<std::string> info_and_above = {"info : info record", "warn : warning record",
                                                 "error: error record", "fatal: fatal record"};

// Each test gets its own root. Settings have to be written with `set` before `run`, because the
// host is a separate process that reads them for itself.
class Logger : public ::testing::Test {
  protected:
    void set(const settings& values) {
        // A failed write ends this helper but not the test that called it; the failure is still
        // recorded.
        for (const auto& [key, value] : values) ASSERT_EQ(nvram_set_value(key, value), 0);
    }
    HostRun run(const std::vector<std::string>& args) {
        return run_core_host(args, root / "console");
    }
    std::string log_folder() const { return root / "tmp"; }
    std::string log_file() const { return root / "tmp/unnamed_log"; }

    // Every file of the log folder, by name (links, pipes and folders are passed over).
    std::map<std::string, std::string> log_files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(log_folder())) {
            // symlink_status looks at the entry itself, so a link to a regular file is skipped
            // too. Opening a pipe here could block the test.
            if (entry.symlink_status().type() != fs::regular_file) continue;
            files[entry.path().filename().string()] = read_file(entry.path().string());
        }
        return files;
    }

    ScratchRoot root;
};

// The thread id, the date and the process, then the expected text.
void expect_records(const std::string& text, const std::string& blank, pid_t pid,
                    const std::vector<std::string>& expected) {
    const auto lines = lines_of(text);
    // Unequal counts stop here, before the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), expected.size()) << text;
    // With process 42 and a blank of " " the head matches "0x7f 12-30 10:00:00(42) ". The console
    // form has no blank between the thread id and the date.
    const std::string head = "0x[0-9a-f]+" + blank + "\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\(" +
                             std::to_string(pid) + "\\) ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // regex_match has to cover the whole line, so extra text at either end fails. The expected
        // text is read as a pattern too, and special characters in it would need escaping.
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(head + expected[i]))) << lines[i];
    }
}

TEST_F(Logger, WritesTheConsoleLineWithoutTheBlankThatTheFileLineHas) {
    set({{"qvagent_log_to_console", "yes"},
         {"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"}});
    const HostRun host = run({"log-records", "armed"});
    ASSERT_TRUE(host.exited_with(0)) << host.output;
    expect_records(host.output, "", host.pid, info_and_above);
    expect_records(read_file(log_file()), " ", host.pid, info_and_above);
}

TEST_F(Logger, WritesOnlyToTheConsoleUnlessArmed) {
    set({{"qvagent_log_to_console", "yes"},
         {"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"}});
    const HostRun host = run({"log-records"});
    ASSERT_TRUE(host.exited_with(0)) << host.output;
    expect_records(host.output, "", host.pid, info_and_above);
    // The file sink is asked for in the settings, but it is a late sink: without "armed" not even
    // an empty file is made.
    EXPECT_FALSE(fs::exists(log_file()));
}

TEST_F(Logger, LetsNothingThroughForAMissingOrUnknownLevel) {
    for (const char* level : {"", "Info", "warn"}) {
        // Each level starts from a root without the settings of the round before. The console and
        // log paths therefore come from `fresh`, not from the fixture's root.
        ScratchRoot fresh;
        set({{"qvagent_log_to_console", "yes"}, {"qvagent_log_to_file", "yes"}});
        // The empty word stands for a level that is never set, so the loop covers the missing
        // setting as well as the unknown ones.
        if (*level != '\0') set({{"qvagent_log_level", level}});
        const HostRun host = run_core_host({"log-records", "armed"}, fresh / "console");
        ASSERT_TRUE(host.exited_with(0)) << level << ": " << host.output;
        EXPECT_EQ(host.output, "") << level;
        EXPECT_EQ(read_file(fresh / "tmp/unnamed_log"), "") << level;
    }
}

// Boost.Log prints records on the console by itself when no sink is registered. The level is
// trace, so a record that slipped out this way would be seen.
TEST_F(Logger, PrintsNothingOnTheHostsOutputWithoutASink) {
    set({{"qvagent_log_to_console", "no"}, {"qvagent_log_level", "trace"}});
    const HostRun host = run({"log-records"});
    ASSERT_TRUE(host.exited_with(0));
    EXPECT_EQ(host.output, "");
}

TEST_F(Logger, MakesOneLoggerWhenTheFirstCallsComeAtOnce) {
    set({{"qvagent_log_to_console", "yes"}, {"qvagent_log_level", "info"}});
    const HostRun host = run({"log-first-calls-at-once"});
    ASSERT_TRUE(host.exited_with(0)) << host.output;
    // Exactly one line is expected: a second console sink from a second set-up would print the
    // record twice.
    expect_records(host.output, "", host.pid, {"info : after the race"});
}

TEST_F(Logger, ClearsTheArmingWhenNoLateSinkIsWanted) {
    set({{"qvagent_log_to_console", "no"}, {"qvagent_log_level", "info"}});
    const HostRun host = run({"arm-without-late-sinks"});
    EXPECT_TRUE(host.exited_with(0)) << host.output;
}

TEST_F(Logger, SendsEachAcceptedRecordAsOneSyslogDatagram) {
    // The socket must exist before the host starts, since its port goes into the settings and UDP
    // does not keep datagrams for a later listener.
    SyslogCollector collector;
    set({{"qvagent_log_to_udp", "yes"},
         {"qvagent_log_udp_hostname", "127.0.0.1"},
         {"qvagent_log_udp_port", std::to_string(collector.port)},
         {"qvagent_log_level", "warning"}});
    const HostRun host = run({"log-records", "armed"});
    ASSERT_TRUE(host.exited_with(0)) << host.output;

    const std::string pid = std::to_string(host.pid);
    // The priority is facility 16 times 8 plus severity 6, which is 134. It is the same for
    // warning, error and fatal; the record's own level shows only in the text.
    for (const char* expected :
         {"warn : warning record", "error: error record", "fatal: fatal record"}) {
        // local0 at level informational; then Boost.Log's time and host name, then our line
        const std::regex datagram("<134>.* 0x[0-9a-f]+ \\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\(" +
                                  pid + "\\) " + expected);
        const std::string packet = collector.receive();
        EXPECT_TRUE(std::regex_match(packet, datagram)) << packet;
    }
    // The host has ended and its three datagrams are read, so a fourth, such as the info record,
    // would already be waiting. Not blocking keeps the good case from hanging.
    EXPECT_EQ(collector.receive(MSG_DONTWAIT), "");
}

TEST_F(Logger, KeepsWritingTheOtherSinksWhenASendFails) {
    // Without permission to broadcast every send fails.
    set({{"qvagent_log_to_udp", "yes"},
         {"qvagent_log_udp_hostname", "255.255.255.255"},
         {"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"}});
    const HostRun host = run({"log-records", "armed"});
    ASSERT_TRUE(host.exited_with(0)) << host.output;
    // All four records are here, so a failed send neither ends the host nor keeps a record from
    // the file.
    expect_records(read_file(log_file()), " ", host.pid, info_and_above);
}

// A file in the way, or no name at all (which names no folder, not the working one).
TEST_F(Logger, GoesOnWithoutTheFileSinkWhenItsFolderCannotBeMade) {
    std::ofstream(root / "not-a-folder") << "a file in the way";
    // The usual log folder exists, so the last check of the loop shows that the logger does not
    // fall back to it.
    fs::create_directories(log_folder());
    for (const std::string& storage : {std::string(root / "not-a-folder"), std::string()}) {
        set({{"qvagent_log_to_console", "yes"},
             {"qvagent_log_to_file", "yes"},
             {"qvagent_log_storage_location", storage},
             {"qvagent_log_level", "info"}});
        const HostRun host = run({"log-records", "armed"});
        ASSERT_TRUE(host.exited_with(0)) << host.output;
        const auto lines = lines_of(host.output);
        ASSERT_FALSE(lines.empty());
        // The notice about the sink comes before the first record and has no thread id or date, so
        // it is checked apart from the records.
        EXPECT_EQ(lines[0].rfind("Failed to initialize log file sick: ", 0), 0u) << lines[0];
        // Cuts off the notice and its line break: after a notice of 50 characters the records
        // start at offset 51.
        expect_records(host.output.substr(lines[0].size() + 1), "", host.pid, info_and_above);
        EXPECT_FALSE(fs::exists(log_file())) << "storage \"" << storage << "\"";
    }
}

// Each row puts something under the log file's name that writing as root would damage.
TEST_F(Logger, RefusesALinkOrAnythingButAFileOfItsOwnUnderTheLogFilesName) {
    set({{"qvagent_log_to_console", "yes"},
         {"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"}});
    const std::string victim = root / "victim";
    // This path is never created by the test. If it exists after a run, the host wrote through an
    // entry that pointed to it.
    const std::string missing = root / "would-be-made";
    fs::create_directories(log_folder());
    for (const auto& row : planted_entries(victim, missing)) {
        // Takes away what the row before planted, whatever its type, so that the next entry finds
        // the name free.
        fs::remove_all(log_file());
        std::ofstream(victim) << "precious";
        ASSERT_EQ(row.plant(log_file()), 0) << row.what;
        const HostRun host = run({"log-records", "armed"});
        ASSERT_TRUE(host.exited_with(0)) << row.what << ": " << host.output;
        const auto lines = lines_of(host.output);
        ASSERT_FALSE(lines.empty()) << row.what;
        // Here the notice also names the log file, which tells a refused file from a folder that
        // could not be made.
        EXPECT_EQ(lines[0].rfind("Failed to initialize log file sick: " + log_file() + ": ", 0), 0u)
            << lines[0];
        expect_records(host.output.substr(lines[0].size() + 1), "", host.pid, info_and_above);
        EXPECT_EQ(read_file(victim), "precious") << row.what;
        EXPECT_FALSE(fs::exists(missing)) << row.what;
    }
}

TEST_F(Logger, MakesEveryLogFileWritableByItsOwnerAloneUnderTheDaemonsUmask) {
    set({{"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"},
         {"qvagent_log_file_max_size", "1024"}});
    // Held until the test ends, because the host process inherits the umask in force when it is
    // started.
    const daemon_umask open_mask;
    // A file of an earlier run, made when the umask let everyone write, is narrowed too.
    fs::create_directories(log_folder());
    // chmod is called separately because a mode given at creation is reduced by the umask. The
    // leading 1 is the sticky bit: in such a folder users cannot remove or rename each other's
    // files.
    ASSERT_EQ(chmod(log_folder().c_str(), 01777), 0);  // as the device's temporary folder is
    std::ofstream(log_file()) << "earlier run\n";
    ASSERT_EQ(chmod(log_file().c_str(), 0666), 0);
    ASSERT_TRUE(run({"log-many", "armed", "count=100"}).exited_with(0));
    const auto files = log_files();
    // A record line takes over 60 bytes, so 100 of them pass 6000 bytes and fill several files of
    // 1024. The check below thus covers rotated files as well as the current one.
    ASSERT_GE(files.size(), 3u);
    for (const auto& [name, text] : files) {
        // 0644 lets the owner write and everyone read. The file left at 0666 above has to come out
        // the same as the new ones.
        EXPECT_EQ(permission_bits(log_folder() + "/" + name), 0644u) << name;
    }
}

TEST_F(Logger, WritesTheFileThatAHostOfTheSharedLibraryNames) {
    set({{"qvagent_log_to_file", "yes"}, {"qvagent_log_level", "error"}});
    fs::create_directories(root / "elsewhere");
    const std::string named = root / "elsewhere/agent.log";
    const HostRun host = run_host(LIBRARY_HOST, {named}, root / "console");
    ASSERT_TRUE(host.exited_with(0)) << host.output;

    // The daemon writes its record after the host's own process has ended.
    const std::string record =
        "error: Error: <LocalHandler> fatal error: transaction object is "
        "not defined\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The daemon is no child that the test could wait for, so the file is polled for the whole
    // record, line break included.
    while (read_file(named).find(record) == std::string::npos) {
        // On a timeout this ends the test and shows the host's console output, where a failure to
        // start would have been reported.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << read_file(root / "console");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The name given by the host replaces the default one; nothing is written under both.
    EXPECT_FALSE(fs::exists(log_file()));
}

// The numbers of the "record N" lines in `files`, with how often each appears.
std::map<int, int> record_numbers(const std::map<std::string, std::string>& files) {
    // The size of the map is the count of different records, and a value above 1 means a record
    // was written twice.
    std::map<int, int> seen;
    const std::regex record("record (\\d+) of a long run");
    for (const auto& [name, text] : files) {
        for (const auto& line : lines_of(text)) {
            std::smatch m;
            // A line with "record 17 of a long run" raises the count of 17. Other lines, such as
            // the logger's own errors, do not match and are ignored.
            if (std::regex_search(line, m, record)) ++seen[std::stoi(m[1])];
        }
    }
    return seen;
}

TEST_F(Logger, KeepsEveryRotatedFileInTheLogFilesOwnFolder) {
    set({{"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"},
         {"qvagent_log_file_max_size", "1024"}});
    const HostRun host = run({"log-many", "armed", "count=300"});
    ASSERT_TRUE(host.exited_with(0)) << host.output;

    const auto files = log_files();
    // 300 lines of over 60 bytes make more than 17 KB, well over ten files at 1024 bytes each.
    EXPECT_GT(files.size(), 10u);
    const auto seen = record_numbers(files);
    // 300 different numbers, each seen once, mean that no record was lost or repeated at a
    // rotation.
    ASSERT_EQ(seen.size(), 300u);
    for (const auto& [number, times] : seen) EXPECT_EQ(times, 1) << "record " << number;
}

TEST_F(Logger, RemovesTheOldestRotatedFilesBeyondTheStorageLimit) {
    set({{"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"},
         {"qvagent_log_file_max_size", "1024"},
         {"qvagent_log_storage_max_size", "4096"}});
    const HostRun host = run({"log-many", "armed", "count=300"});
    ASSERT_TRUE(host.exited_with(0)) << host.output;

    auto files = log_files();
    // The limit applies to the rotated files, so the one still being written is left out of the
    // sum.
    files.erase("unnamed_log");
    std::uintmax_t stored = 0;
    for (const auto& [name, text] : files) stored += text.size();
    EXPECT_LE(stored, 4096u);
    // Guards against a clean-up that meets the limit by removing everything.
    EXPECT_GE(files.size(), 2u);
    // The folder is read again because the current file was taken out of `files`, and the newest
    // records may be in it. Record 0 was in the oldest file and must be gone; 299 is the last one
    // written.
    const auto seen = record_numbers(log_files());
    EXPECT_EQ(seen.count(0), 0u);
    EXPECT_EQ(seen.count(299), 1u);
}

TEST_F(Logger, LeavesTheRotatedFilesOfAnEarlierRunAlone) {
    set({{"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"},
         {"qvagent_log_file_max_size", "1024"}});
    ASSERT_TRUE(run({"log-many", "armed", "count=100"}).exited_with(0));
    auto earlier = log_files();
    earlier.erase("unnamed_log");  // the file being written is started afresh by the next run
    // Without rotated files from the first run the loop below would check nothing.
    ASSERT_GE(earlier.size(), 3u);

    ASSERT_TRUE(run({"log-many", "armed", "count=100"}).exited_with(0));
    const auto now = log_files();
    for (const auto& [name, text] : earlier) {
        ASSERT_EQ(now.count(name), 1u) << name;
        // Equal text under the same name shows that the second run neither reused the name nor
        // added to the file.
        EXPECT_EQ(now.at(name), text) << name;
    }
    // The same number of records has to add about as many files again: with 6 earlier ones, at
    // least 12 in all.
    EXPECT_GE(now.size(), 2 * earlier.size());
}

// Entries under the names of rotated files that the agent did not make, in the shared log folder:
// none is counted, removed or written through, however far the files go beyond the limit.
TEST_F(Logger, RemovesNoRotatedFileNameThatItDidNotMake) {
    set({{"qvagent_log_to_file", "yes"},
         {"qvagent_log_level", "info"},
         {"qvagent_log_file_max_size", "1024"},
         {"qvagent_log_storage_max_size", "4096"}});
    fs::create_directories(log_folder());
    ASSERT_EQ(chmod(log_folder().c_str(), 01777), 0);
    const std::string victim = root / "victim";
    const std::string missing = root / "would-be-made";
    std::ofstream(victim) << "precious";
    std::map<std::string, std::string> planted;  // path, what
    for (const auto& row : planted_entries(victim, missing)) {
        // The size of the map serves as the running number: unnamed_log.00000, then
        // unnamed_log.00001. The name ending in 9 is used below, so planted_entries may return at
        // most nine rows.
        const std::string at = log_folder() + "/unnamed_log.0000" + std::to_string(planted.size());
        ASSERT_EQ(row.plant(at), 0) << row.what;
        planted[at] = row.what;
    }
    // Only root can give a file to another user; for anyone else the file would be their own.
    const std::string others = log_folder() + "/unnamed_log.00009";
    // As another user the case is left out, and the checks on this file are skipped with it.
    const bool given_away = geteuid() == 0;
    if (given_away) {
        std::ofstream(others) << "another user's";
        ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
        planted[others] = "another user's file";
    }

    ASSERT_TRUE(run({"log-many", "armed", "count=300"}).exited_with(0));
    for (const auto& [at, what] : planted) {
        // symlink_status does not follow links, so a link whose target is missing still counts as
        // present; fs::exists would report it as gone.
        EXPECT_NE(fs::symlink_status(at).type(), fs::file_not_found) << what;
    }
    EXPECT_EQ(read_file(victim), "precious");
    if (given_away) {
        EXPECT_EQ(read_file(others), "another user's");
    }
    EXPECT_FALSE(fs::exists(missing));
    // Shows that the clean-up did run: if nothing had been removed, the planted entries would have
    // survived without proving anything.
    EXPECT_EQ(record_numbers(log_files()).count(0), 0u);  // the agent's own files went
}

// A storage folder that another user could change under the agent is refused: the records stay in
// the log file, with an error record at each rotation tried, and nothing lands in the folder.
TEST_F(Logger, KeepsTheRecordsInTheLogFileWhenTheStorageFolderIsALinkOrOpenToAll) {
    const struct {
        const char* what;
        std::function<void(const std::string& at)> make;
    } rows[] = {
        {"a link to a folder",
         [](const std::string& at) {
             // The target is an ordinary folder, so the link itself is what the logger has to
             // refuse.
             fs::create_directories(at + "-elsewhere");
             fs::create_symlink(at + "-elsewhere", at);
         }},
        {"a folder that everyone may write in, without the sticky bit",
         [](const std::string& at) {
             fs::create_directories(at);
             // Without the sticky bit anyone with write access to the folder can rename or remove
             // files in it, whoever owns them.
             ASSERT_EQ(chmod(at.c_str(), 0777), 0);
         }},
    };
    int made = 0;
    for (const auto& row : rows) {
        const std::string at = root / ("stored-" + std::to_string(made++));
        row.make(at);
        // Clears the records of the row before; left in place, they could make the numbers below
        // appear twice.
        fs::remove_all(log_folder());
        fs::create_directories(log_folder());
        ASSERT_EQ(chmod(log_folder().c_str(), 01777), 0);
        set({{"qvagent_log_to_file", "yes"},
             {"qvagent_log_level", "info"},
             {"qvagent_log_file_max_size", "1024"},
             {"qvagent_log_storage_location", at}});

        ASSERT_TRUE(run({"log-many", "armed", "count=300"}).exited_with(0)) << row.what;
        // is_empty follows the link, so in the first row this looks into the folder behind it.
        EXPECT_TRUE(fs::is_empty(at)) << row.what;  // through the link too
        const auto files = log_files();
        // The log passes 1024 bytes many times over, yet no rotated file may turn up beside it.
        // The check also makes files.begin() below the one log file.
        ASSERT_EQ(files.size(), 1u) << row.what;
        const auto seen = record_numbers(files);
        EXPECT_EQ(seen.size(), 300u) << row.what;
        for (const auto& [number, times] : seen) EXPECT_EQ(times, 1) << "record " << number;
        EXPECT_NE(
            files.begin()->second.find("error: The log file " + log_file() + " stays where it is"),
            std::string::npos)
            << row.what;
    }
}

}  // namespace
