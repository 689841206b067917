// The quoting checked against Windows itself: CommandLineToArgvW and the C
// runtime of a real child must split our line back into the same list.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <random>

#include "../helpers/test_support.h"

#include <shellapi.h>
#include "command_line_cases.h"
#include "platform/process.h"

namespace {

using namespace quorvane_test;

// Returns an empty list when Windows cannot split the line, which then differs from any expected
// list, since those hold at least the program name.
std::vector<std::string> split_by_windows(const std::string& line) {
    int argc = 0;
    // For an empty line CommandLineToArgvW gives the path of the running program instead of no
    // arguments, so the line must hold at least a program name.
    wchar_t** argv = CommandLineToArgvW(w(line).c_str(), &argc);
    std::vector<std::string> out;
    if (!argv) return out;
    for (int i = 0; i < argc; ++i) out.push_back(u(argv[i]));
    // The pointers and the strings lie in one block, freed by this single call, so the arguments
    // have to be copied out first.
    LocalFree(argv);
    return out;
}

// Lists made to hit the hard spots: blanks, tabs, quotes, runs of backslashes
// before quotes and at the end, empty arguments, Chinese.
std::vector<std::vector<std::string>> random_lists(std::size_t count, unsigned seed) {
    // The fixed seed repeats the same lists on the next run, so a failing list can be met again.
    std::mt19937 rng(seed);
    const char* pieces[] = {"a", "Z", " ", "\t", "\"", "\\", "\\\\", "\\\\\\", "\\\"", "\\\\\"",
                            "中", "文 字", "?", "=", "-mods", "\u3000", "'", "^", "&"};
    const std::size_t n_pieces = sizeof pieces / sizeof pieces[0];
    // Both ends of a range are included: a list has 0 to 6 arguments after the program name, and
    // an argument of 0 pieces is the empty one.
    std::uniform_int_distribution<std::size_t> n_args(0, 6), n_parts(0, 8), piece(0, n_pieces - 1);
    std::uniform_int_distribution<int> coin(0, 3);
    std::vector<std::vector<std::string>> lists;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::string> args{"prog"};
        const std::size_t k = n_args(rng);
        for (std::size_t j = 0; j < k; ++j) {
            std::string arg;
            const std::size_t parts = n_parts(rng);
            for (std::size_t p = 0; p < parts; ++p) arg += pieces[piece(rng)];
            // One argument in four gets the run. The second draw sets its length, 1 to 4
            // backslashes, added to those the pieces may already have left at the end.
            if (coin(rng) == 0) arg.append(1 + coin(rng), '\\');  // a run at the end
            args.push_back(arg);
        }
        lists.push_back(std::move(args));
    }
    return lists;
}

TEST(CommandLineWin, CommandLineToArgvWGivesBackTheTableOfHardCases) {
    for (const auto& c : command_line_cases())
        EXPECT_EQ(split_by_windows(platform::build_command_line(c.args)), c.args) << c.what;
}

// Needs no child process, so it can afford far more lists than the test with real children. The
// first mismatch stops it and prints the line.
TEST(CommandLineWin, CommandLineToArgvWGivesBackThousandsOfRandomLists) {
    for (const auto& args : random_lists(5000, 20240611)) {
        const std::string line = platform::build_command_line(args);
        ASSERT_EQ(split_by_windows(line), args) << line;
    }
}

// argv of a real child, as its C runtime split GetCommandLineW.
std::vector<std::string> child_argv(const std::string& program, const std::vector<std::string>& args,
                                    const TempDir& records) {
    // The process object stays alive until the function returns. Its open handle keeps the id from
    // being given to another process while the records are searched.
    auto started = platform::start_process(program, args, {});
    if (started.failed()) {
        ADD_FAILURE() << "start failed: " << started.error().text;
        return {};
    }
    // The records are read after the child has ended, so that its record is complete by then.
    EXPECT_EQ(started.value().wait(20000), platform::Process::WaitResult::ended);
    // The folder may hold records of other children too, so the process id picks the right one.
    for (const auto& r : read_records(records.path(), "argv_echo"))
        if (r.pid == started.value().id()) return r.argv;
    ADD_FAILURE() << "no record from the child";
    return {};
}

// The same for many lists: the children run a few at a time, each started
// before the previous ones have ended; a record is read while its process's
// handle is still open, so no later child can have taken its id.
std::vector<std::vector<std::string>> children_argv(const std::string& program,
                                                    const std::vector<std::vector<std::string>>& lists,
                                                    const TempDir& records) {
    // Results keep the positions of the input lists. A child that failed to start or left no
    // record leaves its entry empty, and the caller's comparison then fails as well.
    std::vector<std::vector<std::string>> out(lists.size());
    // The 23 table rows and 150 random lists make 173 children, run in 22 rounds, the last with 5.
    constexpr std::size_t side_by_side = 8;
    for (std::size_t first = 0; first < lists.size(); first += side_by_side) {
        std::vector<std::pair<std::size_t, platform::Process>> running;
        for (std::size_t i = first; i < lists.size() && i < first + side_by_side; ++i) {
            auto started = platform::start_process(program, lists[i], {});
            if (started.failed()) {
                ADD_FAILURE() << "start failed: " << started.error().text;
                continue;
            }
            // The index travels with its process, because a failed start leaves a gap and
            // positions in running would no longer match those in lists.
            running.emplace_back(i, std::move(started).value());
        }
        // The whole round must end before the folder is read, as it is read once for all of them.
        for (auto& [i, process] : running)
            EXPECT_EQ(process.wait(20000), platform::Process::WaitResult::ended);
        const auto recs = read_records(records.path(), "argv_echo");
        for (auto& [i, process] : running) {
            for (const auto& r : recs)
                if (r.pid == process.id()) out[i] = r.argv;
            // A received argument list has at least the program name, so an empty one means that
            // no record matched.
            if (out[i].empty()) ADD_FAILURE() << "no record from the child";
        }
    }
    return out;
}

TEST(CommandLineWin, RealChildReceivesExactlyTheArgumentList) {
    TempDir records;
    // Set before any child starts, because a child gets its copy of the environment at its start.
    ScopedEnv env("QUORVANE_RECORD_DIR", records.path());
    const std::string program = helper_path("argv_echo.exe");
    std::vector<std::vector<std::string>> lists;
    for (const auto& c : command_line_cases()) lists.push_back(c.args);
    // Indexes below this belong to the table and can be reported by the row's description; the
    // later ones are random and are reported by their command line.
    const std::size_t table = lists.size();
    for (auto& args : random_lists(150, 7)) lists.push_back(std::move(args));
    // The child reports its argv[0] too, so the placeholder "prog" must give way to the path
    // really started.
    for (auto& args : lists) args[0] = program;
    const auto got = children_argv(program, lists, records);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (i < table)
            EXPECT_EQ(got[i], lists[i]) << command_line_cases()[i].what;
        else
            ASSERT_EQ(got[i], lists[i]) << platform::build_command_line(lists[i]);
    }
}

TEST(CommandLineWin, ProgramNameWithBlanksAndChineseReachesTheChildAsArgvZero) {
    TempDir dir;
    ScopedEnv env("QUORVANE_RECORD_DIR", dir.path());
    // Blanks and Chinese stand in both the folder and the file name, so the program name itself
    // needs quotes.
    const std::string program = dir / "子 目录\\argv echo 程序.exe";
    ASSERT_TRUE(install_helper("argv_echo.exe", program));
    const std::vector<std::string> args{program, "x y", ""};
    // The line is first split in this process, which tells a quoting mistake apart from trouble in
    // starting the child. The last, empty argument shows that a closing "" is not lost.
    EXPECT_EQ(split_by_windows(platform::build_command_line(args)), args);
    EXPECT_EQ(child_argv(program, args, dir), args);
}

}  // namespace
