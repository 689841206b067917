// Child processes on the Win32 API.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessError {
    unsigned long code = 0;
    std::string text;  // the system's own description
};

// A started process; owns its handle. Movable, not copyable.
class Process {
public:
    Process();
    ~Process();
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;

    unsigned long id() const;
    bool valid() const;

    // Without waiting: true once the process has exited. A failed poll
    // counts as exited.
    bool has_exited() const;
    // The system's forced termination.
    std::optional<ProcessError> terminate();
    // The same forced termination issued again, not awaited, nothing reported.
    void kill();
    // The exit code once the process has ended; empty while it runs or when
    // the system cannot tell.
    std::optional<unsigned long> exit_code() const;
    // Seconds since the process was created, by the system's own record (so
    // also for a process the tool did not start); empty when unknown.
    std::optional<long long> seconds_running() const;
    enum class WaitResult { ended, timed_out, failed };
    WaitResult wait(unsigned long timeout_ms, ProcessError* error = nullptr);

    struct Impl;
private:
    explicit Process(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    friend struct ProcessStarter;
};

struct StartOptions {
    std::string working_dir;  // empty: the tool's own working folder
    bool new_console = false; // CREATE_NEW_CONSOLE
};

struct StartResult {
    std::optional<Process> process;
    ProcessError error;  // meaningful when process is empty
};

// program is the executable that is started (never searched for); args is the
// whole argument list, args[0] included, joined by the C runtime convention.
StartResult start_process(const std::string& program, const std::vector<std::string>& args,
                          const StartOptions& options);

struct RunResult {
    unsigned long exit_code = 0;
    std::string out;  // standard output, decoded from the ANSI code page
    std::string err;  // standard error, decoded from the ANSI code page
};

// Runs without a window until it ends, both output pipes drained at once.
// Line breaks in the outputs come back as line feeds.
std::optional<RunResult> run_to_completion(const std::string& program,
                                           const std::vector<std::string>& args,
                                           ProcessError* error);

// A running process whose executable is this full path (compared without
// regard to case), opened to be polled, waited for and ended; empty when none.
std::optional<Process> find_process_by_path(const std::string& exe_path);

// Full path of a program in the system folder (GetSystemDirectoryW), so a
// program of the same name in the tool's folder or the current folder is
// never started instead.
std::string system_program(const std::string& file_name);

// The folder and full path of the running executable.
std::string executable_path();

// Asks the system to open the address in the default browser; the outcome is
// not reported.
void open_in_browser(const std::string& address);

}  // namespace platform
