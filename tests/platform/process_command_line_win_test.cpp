/*
 * Starts a helper program with a hand-written command line and reads that line back in two ways:
 * from the record the child writes and from the running process by its id. Once the process has
 * ended, the same question must give an error.
 */
#include "platform/process_command_line.h"

#include <gtest/gtest.h>

#include "../helpers/test_support.h"
#include "platform/process.h"

namespace {

using namespace quorvane_test;

// The raw text given to CreateProcessW comes back exactly, whatever the C
// runtime would make of it: that is what a server's engine reads.
TEST(ProcessCommandLineWin, ReadsTheRawLineAnotherProcessWasStartedWith) {
    TempDir dir;
    ScopedEnv records("QUORVANE_RECORD_DIR", dir.path());
    const std::string program = dir / "服务器 bin\\ArkAscendedServer.exe";
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", program));
    // Written so that splitting and quoting again would change it: doubled spaces, escaped quotes,
    // quotes inside an argument and a backslash at the end.
    const std::string line = "\"" + program +
                             "\" TheIsland_WP?SessionName=\"晨曦 部落\"?ServerPassword=\\\"\\\"  -mods=1,2 "
                             "-ClusterDirOverride=\"C:\\a b\\\" x\\";
    auto started = platform::start_process(program, {program}, {dir.path(), true, line});
    ASSERT_TRUE(started.ok()) << started.error().text;
    // The child's record shows that it is up before its command line is read from outside.
    const auto rec = wait_for_records(dir.path(), "server", 1);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].command_line, line) << "the child got the line exactly";

    const auto read = platform::process_command_line(started.value().id());
    ASSERT_TRUE(read.ok()) << read.error().text;
    EXPECT_EQ(read.value(), line);

    ASSERT_TRUE(started.value().terminate().ok());
    ASSERT_EQ(started.value().wait(5000).value_or(platform::Process::WaitResult::timed_out),
              platform::Process::WaitResult::ended);
    end_orphaned_consoles({started.value().id()});
    EXPECT_TRUE(platform::process_command_line(started.value().id()).failed()) << "a process that is gone";
}

}  // namespace
