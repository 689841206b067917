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

std::vector<std::string> split_by_windows(const std::string& line) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(w(line).c_str(), &argc);
    std::vector<std::string> out;
    if (!argv) return out;
    for (int i = 0; i < argc; ++i) out.push_back(u(argv[i]));
    LocalFree(argv);
    return out;
}

// Lists made to hit the hard spots: blanks, tabs, quotes, runs of backslashes
// before quotes and at the end, empty arguments, Chinese.
std::vector<std::vector<std::string>> random_lists(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    const char* pieces[] = {"a", "Z", " ", "\t", "\"", "\\", "\\\\", "\\\\\\", "\\\"", "\\\\\"",
                            "中", "文 字", "?", "=", "-mods", "\u3000", "'", "^", "&"};
    const std::size_t n_pieces = sizeof pieces / sizeof pieces[0];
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

TEST(CommandLineWin, CommandLineToArgvWGivesBackThousandsOfRandomLists) {
    for (const auto& args : random_lists(5000, 20240611)) {
        const std::string line = platform::build_command_line(args);
        ASSERT_EQ(split_by_windows(line), args) << line;
    }
}

// argv of a real child, as its C runtime split GetCommandLineW.
std::vector<std::string> child_argv(const std::string& program, const std::vector<std::string>& args,
                                    const TempDir& records) {
    auto started = platform::start_process(program, args, {});
    if (started.failed()) {
        ADD_FAILURE() << "start failed: " << started.error().text;
        return {};
    }
    EXPECT_EQ(started.value().wait(20000), platform::Process::WaitResult::ended);
    for (const auto& r : read_records(records.path(), "argv_echo"))
        if (r.pid == started.value().id()) return r.argv;
    ADD_FAILURE() << "no record from the child";
    return {};
}

TEST(CommandLineWin, RealChildReceivesExactlyTheArgumentList) {
    TempDir records;
    ScopedEnv env("QUORVANE_RECORD_DIR", records.path());
    const std::string program = helper_path("argv_echo.exe");
    for (const auto& c : command_line_cases()) {
        auto args = c.args;
        args[0] = program;
        EXPECT_EQ(child_argv(program, args, records), args) << c.what;
    }
    for (auto args : random_lists(150, 7)) {
        args[0] = program;
        ASSERT_EQ(child_argv(program, args, records), args) << platform::build_command_line(args);
    }
}

TEST(CommandLineWin, ProgramNameWithBlanksAndChineseReachesTheChildAsArgvZero) {
    TempDir dir;
    ScopedEnv env("QUORVANE_RECORD_DIR", dir.path());
    const std::string program = dir / "子 目录\\argv echo 程序.exe";
    ASSERT_TRUE(install_helper("argv_echo.exe", program));
    const std::vector<std::string> args{program, "x y", ""};
    EXPECT_EQ(split_by_windows(platform::build_command_line(args)), args);
    EXPECT_EQ(child_argv(program, args, dir), args);
}

}  // namespace
