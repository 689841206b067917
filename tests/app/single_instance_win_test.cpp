// One tool per installation: the real quorvane.exe started twice from one
// application folder keeps one window; another folder runs a tool of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../helpers/test_support.h"

namespace {

using namespace quorvane_test;

// Runs the real program as child processes and judges it from outside, by its visible top-level
// windows and exit codes. An Installation prepares a folder with the executable and a small
// configuration, and a ToolRun starts it and ends it on destruction. A run must be declared after
// its installation, so that the process is gone before the folder is cleaned up.
HWND visible_window_of(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } s{pid, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            // Owned windows such as dialogs are skipped. The callback returns false once a window
            // is found, which stops the enumeration at the first match.
            if (owner == s->pid && IsWindowVisible(h) && !GetWindow(h, GW_OWNER)) s->found = h;
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// An application folder with the tool in it, as unzipped.
struct Installation {
    Installation() {
        EXPECT_TRUE(install_helper("..\\bin\\quorvane.exe", exe()));
        make_dirs(w(dir / "utils"));
        HANDLE h = CreateFileW(w(dir / "utils\\config.json").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        WriteFile(h, "{}", 2, &wrote, nullptr);
        // The file was opened without sharing, so the tool could not read it while this handle
        // stayed open.
        CloseHandle(h);
    }
    std::string exe() const { return dir / "quorvane.exe"; }
    TempDir dir;
};

struct ToolRun {
    explicit ToolRun(const std::string& exe) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // CreateProcessW may write to its command line, so it gets a modifiable buffer. The quotes
        // keep a path with spaces in one piece.
        std::wstring cmd = L"\"" + w(exe) + L"\"";
        EXPECT_TRUE(CreateProcessW(w(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        if (pi.hThread) CloseHandle(pi.hThread);
    }
    ~ToolRun() {
        if (!pi.hProcess) return;
        TerminateProcess(pi.hProcess, 1);
        // Termination only begins with the call above; waiting makes sure the process has let go
        // of its executable before the folder is removed.
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
    }
    // Its main window, once shown; none when it ended first or took too long.
    HWND window() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (HWND h = visible_window_of(pi.dwProcessId)) return h;
            // A zero timeout only asks whether the process still runs, so an early exit ends the
            // search at once instead of after 30 seconds.
            if (WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT || std::chrono::steady_clock::now() > end)
                return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool ended_within(DWORD ms) const { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
    PROCESS_INFORMATION pi{};
};

TEST(SingleInstance, ASecondStartForTheSameFolderShowsTheFirstWindowAndEnds) {
    Installation here;
    ToolRun first(here.exe());
    const HWND window = first.window();
    ASSERT_TRUE(window) << "the tool did not come up";
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));

    ToolRun second(here.exe());
    ASSERT_TRUE(second.ended_within(30000)) << "the second run kept going";
    // Starts at 1 so that a failed query cannot pass for a successful exit.
    DWORD code = 1;
    GetExitCodeProcess(second.pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(visible_window_of(second.pi.dwProcessId));
    EXPECT_FALSE(first.ended_within(0)) << "the first run goes on";
    EXPECT_FALSE(IsIconic(window)) << "the first window is shown again";

    // Another installation is another tool.
    Installation there;
    ToolRun other(there.exe());
    EXPECT_TRUE(other.window()) << "a tool in another folder was refused";
}

}  // namespace
