#pragma once
// Commands of the tests' own, behind the factory this test program defines.
//
// Every family gets a TestCommand; "pvl", "fs" and "sys" keep their name, any other family runs
// as "pvl". What a command does is named by the transaction's request parameter 0 (see
// test_commands.cpp). Each upload writer's destruction is counted, which is how a test learns
// that a transaction it handed away has been released.

#include <qvagent/Transaction.h>

#include <chrono>
#include <string>

namespace test_commands {

/// Command objects alive right now.
int live_commands();

/// The family of the last command that ran.
std::string last_family();

/// Lets a "wait" command finish.
void release_waiting_command();

/// Writers destroyed so far, and a wait for the count to reach `count`.
int destroyed_writers();
bool wait_for_destroyed_writers(int count, std::chrono::seconds limit = std::chrono::seconds(20));

/// The writer destroyed as the `index`th (from 0).
const fs_downloader* destroyed_writer(int index);

}  // namespace test_commands
