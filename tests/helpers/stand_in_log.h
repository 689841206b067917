// The stand-in server's ShooterGame.log (see fake_server.cpp) for the scope:
// how it begins its log, and the event on which it writes the ready line.
// Header-only; tests include it by relative path.
#pragma once

#include <windows.h>

#include <string>

#include "test_support.h"

namespace quorvane_test {

class StandInLog {
public:
    // how: "replace" (an earlier log is moved aside, as the engine does) or
    // "truncate" (written over).
    explicit StandInLog(const std::string& how = "replace")
        : how_("QUORVANE_SERVER_LOG", how),
          name_("Local\\quorvane-ready-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter())),
          event_(CreateEventW(nullptr, TRUE, FALSE, w(name_).c_str())),
          event_env_("QUORVANE_SERVER_READY_EVENT", name_) {}
    ~StandInLog() { CloseHandle(event_); }
    StandInLog(const StandInLog&) = delete;
    StandInLog& operator=(const StandInLog&) = delete;

    // The stand-ins started in this scope write the ready line now, or at
    // once when they start later.
    void ready() { SetEvent(event_); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    ScopedEnv how_;
    std::string name_;
    HANDLE event_;
    ScopedEnv event_env_;
};

}  // namespace quorvane_test
