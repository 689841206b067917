// Child processes on the Win32 API.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

// A started process; owns its handle. Movable, not copyable.
class Process {
public:
    Process();
    ~Process();
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;

    unsigned long id() const;
    bool valid() const;

    // Without waiting: true once the process has exited (an empty Process
    // has). A poll that failed is no exit: see poll_exit.
    bool has_exited() const;
    // Without waiting: whether it has exited, or why the system could not tell.
    Result<bool> poll_exit() const;
    // A second owner of the same process (its own handle), for a wait on
    // another thread while this one may be replaced.
    Result<Process> share() const;
    // The system's forced termination.
    Result<void> terminate();
    // The same forced termination issued again, not awaited, nothing reported.
    void kill();
    // The exit code once the process has ended; empty while it runs or when
    // the system cannot tell.
    std::optional<unsigned long> exit_code() const;
    // Seconds since the process was created, by the system's own record (so
    // also for a process the tool did not start); empty when unknown.
    std::optional<long long> seconds_running() const;
    enum class WaitResult { ended, timed_out };
    // Ended or timed out; a failure of the wait itself is the error.
    Result<WaitResult> wait(unsigned long timeout_ms);

    struct Impl;
private:
    explicit Process(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    friend struct ProcessStarter;
};

struct StartOptions {
    std::string working_dir;  // empty: the tool's own working folder
    bool new_console = false; // CREATE_NEW_CONSOLE
    // When not empty, the whole command line exactly as the child gets it;
    // args are then not joined. For a program that reads its raw command line
    // by rules of its own (the game's server).
    std::string command_line;
};

// program is the executable that is started (never searched for); args is the
// whole argument list, args[0] included, joined by the C runtime convention
// (unless options.command_line is given).
Result<Process> start_process(const std::string& program, const std::vector<std::string>& args,
                          const StartOptions& options);

struct RunResult {
    unsigned long exit_code = 0;
    std::string out;  // standard output, decoded from the ANSI code page
    std::string err;  // standard error, decoded from the ANSI code page
};

// The code page a child writes its outputs in. Console programs of the
// system (certutil among them) write in the OEM code page when their output
// is a pipe; on a Chinese Windows both are 936, elsewhere they differ.
enum class OutputCodePage { ansi, oem };

// Runs without a window until it ends, both output pipes drained at once.
// Line breaks in the outputs come back as line feeds; a byte sequence the code
// page does not hold becomes a replacement character, and NUL characters are
// dropped, so the text is always fit for the log.
Result<RunResult> run_to_completion(const std::string& program, const std::vector<std::string>& args,
                                    OutputCodePage code_page = OutputCodePage::ansi);

// True when the tool runs with administrator rights (an elevated token).
bool is_elevated();
// Tests pretend either answer; an empty optional gives the real one again.
void set_elevated_for_test(std::optional<bool> elevated);

// Starts program with administrator rights through the system's elevation
// prompt (ShellExecuteExW "runas"), without a window, and waits until it has
// ended (for as long as the user takes: call it off the interface thread);
// gives its exit code. Its outputs cannot be captured. Declining the
// prompt fails with ERROR_CANCELLED.
Result<unsigned long> run_elevated(const std::string& program, const std::vector<std::string>& args);

// A running process whose executable is the file at this path, opened to be
// polled, waited for and ended; empty when none. The file counts, not its
// spelling: a path in other letter case, an 8.3 name, a junction, a subst
// drive or a symbolic link that leads to the same file is found too.
std::optional<Process> find_process_by_path(const std::string& exe_path);

// Whether the two paths name the same existing file (volume serial number and
// file index); false when either cannot be opened.
bool same_file(const std::string& a, const std::string& b);

// For tests: a running process opened with fewer rights, so that a poll or
// the exit code fails as the system makes it fail.
enum class ProcessRights { full, no_synchronize, no_query };
Result<Process> open_process(unsigned long pid, ProcessRights rights);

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
