/*
 * Starts small helper programs and checks the process functions against what really happened. The
 * helpers take their orders from QUORVANE_ environment variables and leave records of their pid,
 * folder and arguments in the test's temporary folder, which the tests read back. A test that acts
 * on a long-running helper first waits for its record, so that it deals with a program that is up.
 * The later tests run a program to its end and check its exit code and decoded output.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include "../helpers/test_support.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using namespace quorvane_test;
using platform::Process;

class ProcessWin : public ::testing::Test {
protected:
    // Collects the pids from the records, so children are dealt with even when a failed assertion
    // left the test early.
    void TearDown() override {
        std::vector<unsigned long> children;
        for (const char* kind : {"server", "steamcmd", "certutil"})
            for (const auto& r : read_records(dir.path(), kind)) children.push_back(r.pid);
        end_orphaned_consoles(children);
    }
    // Declared before records, whose initialiser reads its path; members are built in this order
    // and destroyed in reverse.
    TempDir dir;
    ScopedEnv records{"QUORVANE_RECORD_DIR", dir.path()};
};

TEST_F(ProcessWin, StartsTheNamedProgramInItsWorkingFolderWithTheExactArguments) {
    const std::string program = dir / "服务器 bin\\ArkAscendedServer.exe";
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", program));
    const std::string work = dir / "Shooter 游戏";
    ASSERT_TRUE(CreateDirectoryW(w(work).c_str(), nullptr));
    // Arguments that are easy to lose or split: a space and Chinese text inside one, literal
    // quotes, and an empty one that must come back as an element of its own.
    const std::vector<std::string> args{program, "TheIsland_WP?listen?SessionName=我的 服务器?ServerPassword=\"\"",
                                        "-WinLiveMaxPlayers", "", "-mods", "12345,22333"};

    auto started = platform::start_process(program, args, {work, true});
    ASSERT_TRUE(started.ok()) << started.error().text;
    Process& p = started.value();
    EXPECT_TRUE(p.valid());
    EXPECT_NE(p.id(), 0u);
    const auto rec = wait_for_records(dir.path(), "server", 1);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].pid, p.id());
    EXPECT_EQ(rec[0].cwd, work);
    // The raw line must be what build_command_line makes of the arguments, and the child must
    // split it into the same list again.
    EXPECT_EQ(rec[0].command_line, platform::build_command_line(args));
    EXPECT_EQ(rec[0].argv, args);

    EXPECT_FALSE(p.has_exited());
    // Running out of time is a result of its own, neither an error nor an exit.
    EXPECT_EQ(p.wait(200), Process::WaitResult::timed_out);
    EXPECT_TRUE(p.terminate().ok());
    EXPECT_EQ(p.wait(10000), Process::WaitResult::ended);
    EXPECT_TRUE(p.has_exited());
    // Asks the system by pid, apart from the Process object's own answer.
    EXPECT_FALSE(process_alive(rec[0].pid));
}

TEST_F(ProcessWin, TheProgramIsNeverSearchedForAndAMissingOneIsAnError) {
    // args[0] names a program that exists, but the one started is `program`.
    const std::string missing = dir / "没有 missing\\ArkAscendedServer.exe";
    auto started = platform::start_process(missing, {helper_path("argv_echo.exe")}, {});
    ASSERT_TRUE(started.failed());
    // Windows tells the two cases apart: 3 when the folder is missing, as here, and 2 when the
    // folder exists but the file doesn't, as below.
    EXPECT_EQ(started.error().code, 3u) << started.error().text;
    EXPECT_EQ(started.error().text, platform::error_text(3)) << "the system's text in this run's locale";

    started = platform::start_process(dir / "ArkAscendedServer.exe", {"ArkAscendedServer.exe"}, {});
    ASSERT_TRUE(started.failed());
    EXPECT_EQ(started.error().code, 2u);
    EXPECT_EQ(started.error().text, platform::error_text(2));
    // No record from argv_echo means that the existing program named in the arguments was not
    // started in place of the missing one.
    EXPECT_TRUE(read_records(dir.path(), "argv_echo").empty());
}

TEST_F(ProcessWin, AProcessThatEndedByItselfIsSeenAsExitedAndCanStillBeTerminated) {
    // A lifetime of 0 lets the helper end by itself, so the calls below meet a process that is
    // already gone.
    ScopedEnv life("QUORVANE_STEAMCMD_LIFETIME_MS", "0");
    auto started = platform::start_process(helper_path("steamcmd.exe"), {"steamcmd.exe"}, {"", true});
    ASSERT_TRUE(started.ok());
    Process& p = started.value();
    EXPECT_EQ(p.wait(10000), Process::WaitResult::ended);
    EXPECT_TRUE(p.has_exited());
    EXPECT_TRUE(p.terminate().ok()) << "ending what has ended is no failure";
    p.kill();
    // The handle stays signalled after the end, so even a wait of 0 reports it, and neither
    // terminate() nor kill() has changed that.
    EXPECT_EQ(p.wait(0), Process::WaitResult::ended);
}

TEST_F(ProcessWin, KillEndsARunningProcess) {
    auto started = platform::start_process(helper_path("ArkAscendedServer.exe"), {"x"}, {"", true});
    ASSERT_TRUE(started.ok());
    Process& p = started.value();
    ASSERT_EQ(wait_for_records(dir.path(), "server", 1).size(), 1u);  // up, so the kill races nothing
    EXPECT_FALSE(p.has_exited());
    p.kill();
    // kill() gives no result that is checked here, so the wait is the proof.
    EXPECT_EQ(p.wait(10000), Process::WaitResult::ended);
}

TEST_F(ProcessWin, FindsARunningProgramByItsWholePathInAnyCaseAndNoOtherOfTheSameName) {
    const std::string here = dir / "甲 bin\\ArkAscendedServer.exe";
    const std::string there = dir / "乙 bin\\ArkAscendedServer.exe";
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", here));
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", there));
    // Both copies are on disk by now, so a file that merely exists doesn't count as a process.
    EXPECT_FALSE(platform::find_process_by_path(here)) << "nothing runs yet";

    auto started = platform::start_process(there, {"x"}, {"", true});
    ASSERT_TRUE(started.ok()) << started.error().text;
    ASSERT_EQ(wait_for_records(dir.path(), "server", 1).size(), 1u);
    EXPECT_FALSE(platform::find_process_by_path(here)) << "the same file name in another folder";
    std::string shouted = there;
    // Raises ASCII letters only. The bytes of the Chinese character in UTF-8 all lie above 0x7F
    // and stay as they are, so the path remains valid.
    for (char& c : shouted)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const std::string& path : {there, shouted}) {
        SCOPED_TRACE(path);
        auto found = platform::find_process_by_path(path);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id(), started.value().id());
    }
    EXPECT_TRUE(started.value().terminate().ok());
    EXPECT_EQ(started.value().wait(10000), Process::WaitResult::ended);
    // The started object still holds its handle, so the process object exists in the system; an
    // ended process must be passed over all the same.
    EXPECT_FALSE(platform::find_process_by_path(there)) << "an ended process is not found";
}

TEST_F(ProcessWin, FindsTheProgramByItsFileWhenItsPathIsSpeltAnotherWay) {
    const std::string path = dir / "丙 long folder name\\ArkAscendedServer.exe";
    ASSERT_TRUE(install_helper("ArkAscendedServer.exe", path));
    std::wstring short_name(32768, L'\0');
    // GetShortPathNameW returns the length without the terminator, and cutting the string to it
    // drops the unused rest of the buffer.
    short_name.resize(GetShortPathNameW(w(path).c_str(), short_name.data(), static_cast<DWORD>(short_name.size())));
    const std::string spelt = platform::to_utf8(short_name);
    // The test needs a volume that makes 8.3 names. Without one both spellings are equal and it
    // stops here, as it would show nothing.
    ASSERT_NE(spelt, path) << "an 8.3 name of its own";
    EXPECT_TRUE(platform::same_file(spelt, path));
    // Identity is that of the file on disk and not of its contents, and it needs a file that can
    // be opened, so even two equal names of a missing one don't match.
    EXPECT_FALSE(platform::same_file(path, helper_path("ArkAscendedServer.exe"))) << "a copy is another file";
    EXPECT_FALSE(platform::same_file(dir / "none.exe", dir / "none.exe")) << "no file, no identity";

    // Started by one spelling, found by the other, both ways round.
    std::size_t runs = 0;
    for (const auto& [started_as, looked_for] : {std::pair{path, spelt}, std::pair{spelt, path}}) {
        SCOPED_TRACE(started_as);
        auto started = platform::start_process(started_as, {"x"}, {"", true});
        ASSERT_TRUE(started.ok()) << started.error().text;
        // Records of earlier rounds stay in the folder, so the first round waits for one and the
        // second for two.
        ASSERT_EQ(wait_for_records(dir.path(), "server", ++runs).size(), runs);
        auto found = platform::find_process_by_path(looked_for);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->id(), started.value().id());
        EXPECT_TRUE(started.value().terminate().ok());
        // The end has to be seen before the next round, or its search could find this process
        // instead of its own.
        EXPECT_EQ(started.value().wait(10000), Process::WaitResult::ended);
    }
}

TEST_F(ProcessWin, APollThatFailsIsNoExitAndASharedHandleWaitsOnItsOwn) {
    auto started = platform::start_process(helper_path("ArkAscendedServer.exe"), {"x"}, {"", true});
    ASSERT_TRUE(started.ok());
    Process& p = started.value();
    ASSERT_EQ(wait_for_records(dir.path(), "server", 1).size(), 1u);
    // A handle without the synchronize right can't be waited on, which is a sure way to make a
    // poll fail. Code 5 is access denied.
    auto limited = platform::open_process(p.id(), platform::ProcessRights::no_synchronize);
    ASSERT_TRUE(limited.ok()) << limited.error().text;
    const auto polled = limited.value().poll_exit();
    ASSERT_TRUE(polled.failed());
    EXPECT_EQ(polled.error().code, 5u) << polled.error().text;
    // has_exited() turns a failed poll into false. Taking it for an exit would report a running
    // program as ended, and p, with its full handle, shows that it still runs.
    EXPECT_FALSE(limited.value().has_exited()) << "the system could not tell: not an exit";
    EXPECT_EQ(p.poll_exit(), false);

    auto shared = p.share();
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(shared.value().id(), p.id());
    // Assigning an empty Process gives up the first handle. The shared one must still wait on and
    // terminate the process.
    p = Process();  // the first owner goes; the second still waits on the process
    EXPECT_EQ(shared.value().wait(0), Process::WaitResult::timed_out);
    EXPECT_TRUE(shared.value().terminate().ok());
    EXPECT_EQ(shared.value().wait(10000), Process::WaitResult::ended);
    EXPECT_EQ(shared.value().poll_exit(), true);
}

// With no process there is nothing to wait for, so has_exited() is true, while wait() and
// terminate() are errors and not a false success. This differs from a failed poll on a real
// process, which counts as still running.
TEST(ProcessEmpty, AnEmptyProcessHasExitedAndItsWaitFails) {
    Process p;
    EXPECT_FALSE(p.valid());
    EXPECT_TRUE(p.has_exited());
    const auto waited = p.wait(0);
    ASSERT_TRUE(waited.failed());
    EXPECT_NE(waited.error().code, 0u);
    EXPECT_TRUE(p.terminate().failed());
}

TEST_F(ProcessWin, RunToCompletionGivesExitCodeAndBothOutputsAsUtf8WithLineFeeds) {
    ScopedEnv code("QUORVANE_CERTUTIL_EXIT_CODE", "-2147024891");  // 0x80070005
    // The lone CR checks that it too becomes LF, just as a CR LF pair does.
    ScopedEnv err("QUORVANE_CERTUTIL_STDERR", quorvane_test::certutil_denied_text() + "lone\rcarriage");
    ScopedEnv out("QUORVANE_CERTUTIL_STDOUT", "Root \"受信任的根证书颁发机构\"\n");
    const auto run = platform::run_to_completion(
        helper_path("certutil.exe"), {"certutil", "-addstore", "-f", "Root", dir / "r2m02.cer"},
        platform::OutputCodePage::oem);
    ASSERT_TRUE(run.ok()) << run.error().text;
    const platform::RunResult* r = &run.value();
    // The exit code is unsigned: -2147024891 is 4294967296 - 2147024891 = 2147942405, which is
    // 0x80070005.
    EXPECT_EQ(r->exit_code, 0x80070005u);
    EXPECT_EQ(r->err, quorvane_test::certutil_denied_text() + "lone\ncarriage") << "ACP " << GetACP();
    // The Chinese text on standard output is compared only under code page 936, since other code
    // pages may have no such characters.
    if (GetACP() == 936) {
        EXPECT_EQ(r->out, "Root \"受信任的根证书颁发机构\"\n");
    }
    const auto rec = read_records(dir.path(), "certutil");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].argv,
              (std::vector<std::string>{"certutil", "-addstore", "-f", "Root", dir / "r2m02.cer"}));
}

// Bytes as another program writes them in the ANSI code page, written as
// they are: on a Chinese Windows (code page 936) GBK, which is no UTF-8.
TEST_F(ProcessWin, RunToCompletionDecodesBothOutputsFromTheAnsiCodePage) {
    // One output as raw bytes in hex, the code page it is written in, and the UTF-8 text expected,
    // with line ends already turned to LF.
    struct Case {
        unsigned code_page;
        std::string hex;
        std::string text;
    };
    const Case cases[] = {
        {936,
         "436572745574696c3a20bedcbef8b7c3cecaa1a30d0ad6a4cae9d2d1ccedbcd3b5bdb4e6b4a2a1a30d0a",
         "CertUtil: 拒绝访问。\n证书已添加到存储。\n"},
        {1252, "416363e873207265667573e92e0d0a", "Accès refusé.\n"},
    };
    const auto bytes_of = [](const std::string& hex) {
        std::string b;
        // Two digits make a byte, and the bound i + 1 keeps substr from taking half a pair at the
        // end.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            b += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return b;
    };
    bool ran = false;
    for (const auto& c : cases) {
        // Decoding follows the code page of the machine, so just the case that matches it can be
        // run.
        if (c.code_page != GetACP()) continue;
        ran = true;
        // Bytes that were valid UTF-8 could pass through undecoded and still match, so the case
        // must rule that out.
        ASSERT_FALSE(platform::is_valid_utf8(bytes_of(c.hex))) << "the case shows a decoding";
        ScopedEnv out("QUORVANE_CERTUTIL_STDOUT_HEX", c.hex);
        ScopedEnv err("QUORVANE_CERTUTIL_STDERR_HEX", c.hex);
        const auto r = platform::run_to_completion(helper_path("certutil.exe"), {"certutil"});
        ASSERT_TRUE(r.ok()) << r.error().text;
        EXPECT_EQ(r.value().out, c.text);
        EXPECT_EQ(r.value().err, c.text);
    }
    // With no matching case nothing was checked, and a skip says so where a pass would not.
    if (!ran) GTEST_SKIP() << "no case for code page " << GetACP();
}

// A pipe holds far less than this. Reading one output to its end before the other would leave the
// child blocked on the full pipe and the parent waiting for it.
TEST_F(ProcessWin, RunToCompletionDrainsMegabytesOnBothOutputsWithoutDeadlock) {
    const std::size_t bytes = 6 * 1024 * 1024;
    ScopedEnv flood("QUORVANE_CERTUTIL_FLOOD_BYTES", std::to_string(bytes));
    ScopedEnv err("QUORVANE_CERTUTIL_STDERR", "tail\n");
    const auto run = platform::run_to_completion(helper_path("certutil.exe"), {"certutil"});
    ASSERT_TRUE(run.ok()) << run.error().text;
    const platform::RunResult* r = &run.value();
    EXPECT_EQ(r->exit_code, 0u);
    // Every 64-byte line lost one byte to CR LF becoming LF.
    const std::size_t lines = bytes / 64;
    // 6,291,456 bytes are 98,304 lines of 64, so 6,193,152 remain after each CR is dropped. The
    // error output has five more for "tail\n".
    ASSERT_EQ(r->out.size(), bytes - lines);
    ASSERT_EQ(r->err.size(), bytes - lines + 5);
    EXPECT_EQ(r->out.find_first_not_of("o\n"), std::string::npos);
    EXPECT_EQ(r->err.substr(r->err.size() - 5), "tail\n");
    // The first character other than e or a line feed is the t of "tail", so the flood before it
    // arrived unbroken and the tail came last.
    EXPECT_EQ(r->err.find_first_not_of("e\n"), r->err.size() - 5);
}

TEST_F(ProcessWin, RunToCompletionOfAMissingProgramIsAnError) {
    const auto run = platform::run_to_completion(dir / "certutil.exe", {"certutil"});
    ASSERT_TRUE(run.failed());
    // Code 2, file not found: a program that could not be started is an error and not a run with
    // an exit code.
    EXPECT_EQ(run.error().code, 2u);
    EXPECT_EQ(run.error().text, platform::error_text(2));
}

TEST_F(ProcessWin, RunElevatedGivesTheExitCodeAndTheArgumentsAfterTheProgram) {
    // Under Wine the "runas" verb starts the program without a prompt.
    ScopedEnv code("QUORVANE_CERTUTIL_EXIT_CODE", "-2147024891");
    // The space in the last path has to survive quoting, or the child would see two arguments.
    const std::vector<std::string> args{"certutil", "-addstore", "-f", "Root", dir / "a b\\r2m02.cer"};
    const auto r = platform::run_elevated(helper_path("certutil.exe"), args);
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(r.value(), 0x80070005u);
    const auto rec = read_records(dir.path(), "certutil");
    ASSERT_EQ(rec.size(), 1u);
    // The first element is left out on both sides, because an elevated start takes the program and
    // its parameters apart and args[0] need not reach the child.
    EXPECT_EQ(std::vector<std::string>(rec[0].argv.begin() + 1, rec[0].argv.end()),
              std::vector<std::string>(args.begin() + 1, args.end()));
}

TEST_F(ProcessWin, RunElevatedOfAMissingProgramIsAnError) {
    const auto r = platform::run_elevated(dir / "certutil.exe", {"certutil"});
    ASSERT_TRUE(r.failed());
    // Only some code and some text are asked for, without fixing which error the elevated start
    // reports.
    EXPECT_NE(r.error().code, 0u);
    EXPECT_FALSE(r.error().text.empty());
}

TEST(SystemProgram, IsInTheSystemFolder) {
    EXPECT_EQ(platform::system_program("certutil.exe"), system_dir() + "\\certutil.exe");
    EXPECT_EQ(platform::system_program("notepad.exe"), system_dir() + "\\notepad.exe");
}

TEST(ExecutablePath, IsTheFullPathOfThisTestProgram) {
    const std::string path = platform::executable_path();
    const std::string name = "platform_win_tests.exe";
    // Stops here if the path is too short, because the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    // A drive letter and colon show that the path is a full one, and the attributes show that the
    // file is there.
    EXPECT_EQ(path[1], ':');
    EXPECT_NE(GetFileAttributesW(w(path).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
