// What the server-control tests share: an application folder whose path holds
// blanks and Chinese, the log and the dialogs recorded, and the records the
// helper programs leave.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../helpers/test_support.h"
#include "core/log.h"
#include "core/paths.h"
#include "platform/caught.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/timer.h"

namespace quorvane_test {

struct Dialog {
    platform::DialogKind kind;
    std::string title;
    std::string text;
    bool operator==(const Dialog&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Dialog& d) {
    return os << "{" << static_cast<int>(d.kind) << ", " << d.title << ", " << d.text << "}";
}

class ServerTestEnv : public ::testing::Test {
protected:
    void SetUp() override {
        // Exceptions the layer below catches reach the same list.
        old_caught_ = platform::set_caught_sink([this](std::string_view line) { log.emplace_back(line); });
        old_handler_ = platform::set_dialog_handler(
            [this](platform::DialogKind kind, const std::string& title, const std::string& text) {
                dialogs.push_back({kind, title, text});
                return true;
            });
    }
    void TearDown() override {
        // Let no stand-in outlive its test.
        for (const char* kind : {"server", "steamcmd"}) {
            for (const auto& r : read_records(records.path(), kind)) {
                end_process(r.pid);
                children.push_back(r.pid);
            }
        }
        end_orphaned_consoles(children);
        platform::set_dialog_handler(old_handler_);
        platform::set_caught_sink(old_caught_);
    }

    const core::AppPaths& paths() const { return paths_; }

    // A file with these bytes, its folders made first.
    static void write(const std::string& path, const std::string& bytes) {
        const std::wstring p = w(path);
        make_dirs(p.substr(0, p.find_last_of(L'\\')));
        const auto written = platform::write_file_atomic(path, bytes);
        ASSERT_TRUE(written.ok()) << path << ": " << written.error().code << " " << written.error().text;
    }

    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
    }
    // The limit is only for a line that never comes: a loaded machine makes
    // Wine slow to end and start processes.
    bool pump_until_logged(const std::string& line, std::size_t times = 1,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return platform::pump_until([&] { return count(line) >= times; }, limit);
    }

    static void end_process(unsigned long pid) {
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!h) return;
        TerminateProcess(h, 1);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }

    TempDir app_dir;
    // The paths table of the application folder, for the parts a test makes.
    core::AppPaths paths_ = core::make_paths(app_dir.path());
    TempDir records;
    ScopedEnv record_env{"QUORVANE_RECORD_DIR", records.path()};
    std::vector<std::string> log;
    // The log the parts a test makes write to: into `log`.
    const core::Log logger{[this](std::string_view line) { log.emplace_back(line); }};
    std::vector<Dialog> dialogs;
    // Every child started, for the clean-up at the end.
    std::vector<unsigned long> children;

private:
    platform::CaughtSink old_caught_;
    platform::DialogHandler old_handler_;
};

}  // namespace quorvane_test
