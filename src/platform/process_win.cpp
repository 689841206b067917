#include "platform/folders.h"
#include "platform/process.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/text.h"

namespace platform {
namespace {

// CreateProcessW may write into the command line, so it gets its own buffer.
std::wstring writable_command_line(const std::vector<std::string>& args, const std::string& raw) {
    return to_wide(raw.empty() ? build_command_line(args) : raw);
}

// Workaround for Wine, which now and then loses a new process while it
// starts, before any of its code has run, and reports ERROR_INTERNAL_ERROR
// (Windows does not): one more try is then safe.
BOOL create_process(const std::wstring& app, const std::vector<std::string>& args, BOOL inherit_handles,
                    DWORD flags, const wchar_t* dir, STARTUPINFOW* si, PROCESS_INFORMATION* pi,
                    const std::string& raw = {}) {
    for (int attempt = 1;; ++attempt) {
        std::wstring cmd = writable_command_line(args, raw);
        if (CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, inherit_handles, flags, nullptr, dir, si, pi))
            return TRUE;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 2) return FALSE;
    }
}

}  // namespace

struct Process::Impl {
    unique_handle process;
    DWORD pid = 0;
};

struct ProcessStarter {
    static Process make(HANDLE process, DWORD pid) {
        auto impl = std::make_unique<Process::Impl>();
        impl->process = unique_handle(process);
        impl->pid = pid;
        return Process(std::move(impl));
    }
};

Process::Process() = default;
Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::~Process() = default;
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;

unsigned long Process::id() const { return impl_ ? impl_->pid : 0; }
bool Process::valid() const { return impl_ && impl_->process; }

bool Process::has_exited() const {
    if (!valid()) return true;
    return WaitForSingleObject(impl_->process.get(), 0) == WAIT_OBJECT_0;
}

Result<bool> Process::poll_exit() const {
    if (!valid()) return true;
    switch (WaitForSingleObject(impl_->process.get(), 0)) {
    case WAIT_OBJECT_0:
        return true;
    case WAIT_TIMEOUT:
        return false;
    default:
        return last_error();
    }
}

Result<Process> Process::share() const {
    if (!valid()) return system_error(ERROR_INVALID_HANDLE);
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), impl_->process.get(), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return last_error();
    return ProcessStarter::make(copy, impl_->pid);
}

Result<void> Process::terminate() {
    if (!valid()) return system_error(ERROR_INVALID_HANDLE);
    if (TerminateProcess(impl_->process.get(), 1)) return {};
    Error e = last_error();
    // A process that ended by itself a moment ago refuses termination with
    // "access denied"; it is gone, which is what the caller wanted.
    DWORD code = 0;
    if (e.code == ERROR_ACCESS_DENIED && GetExitCodeProcess(impl_->process.get(), &code) &&
        code != STILL_ACTIVE)
        return {};
    return e;
}

void Process::kill() { (void)terminate(); }

std::optional<unsigned long> Process::exit_code() const {
    DWORD code = 0;
    if (!valid() || !has_exited() || !GetExitCodeProcess(impl_->process.get(), &code)) return std::nullopt;
    return code;
}

std::optional<long long> Process::seconds_running() const {
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!valid() || !GetProcessTimes(impl_->process.get(), &created, &ended, &kernel, &user)) return std::nullopt;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& f) {
        return (static_cast<long long>(f.dwHighDateTime) << 32) | static_cast<long long>(f.dwLowDateTime);
    };
    const long long seconds = (ticks(now) - ticks(created)) / 10000000;
    return seconds < 0 ? 0 : seconds;
}

namespace {

struct FileIdentity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Opened for its attributes only, sharing everything: a running executable
// can always be looked at this way.
std::optional<FileIdentity> identity_of(const std::wstring& path) {
    unique_file f(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!f) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(f.get(), &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    const auto x = identity_of(to_wide(a));
    return x && x == identity_of(to_wide(b));
}

std::optional<Process> find_process_by_path(const std::string& exe_path) {
    const std::wstring wanted = to_wide(exe_path);
    const std::optional<FileIdentity> wanted_id = identity_of(wanted);
    unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return std::nullopt;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::wstring image;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId() || entry.th32ProcessID == 0) continue;
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                               entry.th32ProcessID);
        if (!h) continue;
        unique_handle owned(h);
        image.assign(32768, L'\0');
        DWORD size = static_cast<DWORD>(image.size());
        if (!QueryFullProcessImageNameW(h, 0, image.data(), &size)) continue;
        image.resize(size);
        // The same spelling needs no file opened; any other spelling is
        // compared by the file it leads to.
        const bool same =
            CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), wanted.c_str(),
                                 static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL ||
            (wanted_id && identity_of(image) == wanted_id);
        if (!same) continue;
        if (WaitForSingleObject(h, 0) != WAIT_TIMEOUT) continue;
        return ProcessStarter::make(owned.release(), entry.th32ProcessID);
    }
    return std::nullopt;
}

Result<Process> open_process(unsigned long pid, ProcessRights rights) {
    DWORD access = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE;
    if (rights == ProcessRights::no_synchronize) access &= ~static_cast<DWORD>(SYNCHRONIZE);
    if (rights == ProcessRights::no_query) access &= ~static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION);
    HANDLE h = OpenProcess(access, FALSE, pid);
    if (!h) return last_error();
    return ProcessStarter::make(h, pid);
}

Result<Process::WaitResult> Process::wait(unsigned long timeout_ms) {
    if (!valid()) return system_error(ERROR_INVALID_HANDLE);
    switch (WaitForSingleObject(impl_->process.get(), timeout_ms)) {
    case WAIT_OBJECT_0:
        return WaitResult::ended;
    case WAIT_TIMEOUT:
        return WaitResult::timed_out;
    default:
        return last_error();
    }
}

Result<Process> start_process(const std::string& program, const std::vector<std::string>& args,
                              const StartOptions& options) {
    const std::wstring app = to_wide(program);
    const std::wstring dir = to_wide(options.working_dir);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (options.new_console) flags |= CREATE_NEW_CONSOLE;
    if (!create_process(app, args, FALSE, flags, dir.empty() ? nullptr : dir.c_str(), &si, &pi,
                        options.command_line))
        return last_error();
    CloseHandle(pi.hThread);
    return ProcessStarter::make(pi.hProcess, pi.dwProcessId);
}

namespace {

// Reads a pipe to its end on a thread of its own, so a child that fills both
// pipes never waits on us while we wait on the other one.
struct Drain {
    unique_handle pipe;
    std::string bytes;
    DWORD error = 0;
    std::thread thread;

    void start() {
        thread = std::thread([this] {
            char buffer[64 * 1024];
            for (;;) {
                DWORD got = 0;
                if (!ReadFile(pipe.get(), buffer, sizeof buffer, &got, nullptr)) {
                    const DWORD e = GetLastError();
                    if (e != ERROR_BROKEN_PIPE) error = e;
                    return;
                }
                if (got == 0) return;
                bytes.append(buffer, got);
            }
        });
    }
    void join() {
        if (thread.joinable()) thread.join();
    }
};

// Text in the code page to UTF-8, every CR LF and lone CR made a LF. Without
// MB_ERR_INVALID_CHARS a broken sequence becomes a replacement character.
std::string decode_output(const std::string& bytes, OutputCodePage code_page) {
    std::string utf8;
    if (!bytes.empty()) {
        const UINT cp = code_page == OutputCodePage::oem ? GetOEMCP() : GetACP();
        const int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()),
                                          nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
        if (n > 0)
            MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
        utf8 = to_utf8(wide);
    }
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A NUL would end the line at the first Win32 call that shows it.
        if (utf8[i] == '\0') continue;
        if (utf8[i] == '\r') {
            out += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

struct Pipe {
    unique_handle read_end;
    unique_handle write_end;  // the child's
};

Result<Pipe> make_pipe() {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, &sa, 0)) return last_error();
    Result<Pipe> made = Pipe{unique_handle(r), unique_handle(w)};
    // Only the child's end is inherited.
    if (!SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0)) return last_error();
    return made;
}

}  // namespace

Result<RunResult> run_to_completion(const std::string& program, const std::vector<std::string>& args,
                                    OutputCodePage code_page) {
    auto out_pipe = make_pipe();
    if (out_pipe.failed()) return out_pipe.error();
    auto err_pipe = make_pipe();
    if (err_pipe.failed()) return err_pipe.error();
    Drain out, err;
    out.pipe = std::move(out_pipe.value().read_end);
    err.pipe = std::move(err_pipe.value().read_end);
    unique_handle out_write = std::move(out_pipe.value().write_end);
    unique_handle err_write = std::move(err_pipe.value().write_end);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    unique_file nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_EXISTING, 0, nullptr));
    if (!nul) return last_error();

    // Hand the child exactly these three handles, nothing else that happens
    // to be inheritable.
    HANDLE inherit[] = {nul.get(), out_write.get(), err_write.get()};
    SIZE_T attr_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
    auto attr_buffer = std::make_unique<std::max_align_t[]>(attr_size / sizeof(std::max_align_t) + 1);
    auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.get());
    bool have_list = attr_size > 0 && InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) &&
                     UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit,
                                               sizeof inherit, nullptr, nullptr);

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = have_list ? sizeof si : sizeof si.StartupInfo;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nul.get();
    si.StartupInfo.hStdOutput = out_write.get();
    si.StartupInfo.hStdError = err_write.get();
    if (have_list) si.lpAttributeList = attrs;

    const std::wstring app = to_wide(program);
    PROCESS_INFORMATION pi{};
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    if (have_list) flags |= EXTENDED_STARTUPINFO_PRESENT;
    const BOOL started = create_process(app, args, TRUE, flags, nullptr, &si.StartupInfo, &pi);
    const Error start_error = started ? Error{} : last_error();
    if (have_list) DeleteProcThreadAttributeList(attrs);
    // Our copies of the child's ends go now, so the pipes end when the child does.
    nul.reset();
    out_write.reset();
    err_write.reset();
    if (!started) return start_error;
    CloseHandle(pi.hThread);
    unique_handle process(pi.hProcess);

    try {
        out.start();
        err.start();
    } catch (...) {
        // No thread for the reader: end the child rather than hang on a full pipe.
        TerminateProcess(process.get(), 1);
        out.join();
        err.join();
        return system_error(ERROR_NOT_ENOUGH_MEMORY);
    }
    out.join();
    err.join();
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return last_error();
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) return last_error();
    if (out.error) return system_error(out.error);
    if (err.error) return system_error(err.error);

    RunResult r;
    r.exit_code = code;
    r.out = decode_output(out.bytes, code_page);
    r.err = decode_output(err.bytes, code_page);
    return r;
}

std::string system_program(const std::string& file_name) {
    std::wstring dir;
    for (UINT size = GetSystemDirectoryW(nullptr, 0); size > 0;) {
        dir.assign(size, L'\0');
        const UINT n = GetSystemDirectoryW(dir.data(), size);
        if (n < size) {
            dir.resize(n);
            break;
        }
        size = n;  // grew in between: n is the size needed now
    }
    // Without the folder there is nothing safe to start: an empty path fails.
    if (dir.empty()) return {};
    std::string out = to_utf8(dir);
    if (out.back() != '\\') out += '\\';
    return out + file_name;
}

std::string executable_path() {
    std::wstring buffer(260, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return to_utf8(buffer);
        }
        buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
    }
}

namespace {

// The shell may hand a call to a COM handler, which needs COM on this thread;
// an apartment someone else set up already is fine too. shell32 and ole32 are
// loaded when first needed, not at start-up: only opening a page, a folder or
// an elevated program uses them, and loading them lengthens every start.
template <typename Call>
auto with_com(Call call) {
    using CoInitializeExFn = HRESULT(WINAPI*)(LPVOID, DWORD);
    using CoUninitializeFn = void(WINAPI*)();
    static const auto co_initialize = system_function<CoInitializeExFn>(L"ole32.dll", "CoInitializeEx");
    static const auto co_uninitialize = system_function<CoUninitializeFn>(L"ole32.dll", "CoUninitialize");
    const HRESULT com = co_initialize ? co_initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)
                                      : E_FAIL;
    auto result = call();
    if (SUCCEEDED(com) && co_uninitialize) co_uninitialize();
    return result;
}

// ShellExecuteExW under COM; the error is the one the call left.
Result<void> shell_execute(SHELLEXECUTEINFOW& info) {
    using ShellExecuteExWFn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    static const auto shell_execute_ex = system_function<ShellExecuteExWFn>(L"shell32.dll", "ShellExecuteExW");
    if (!shell_execute_ex) return last_error();
    return with_com([&]() -> Result<void> {
        if (shell_execute_ex(&info)) return {};
        return last_error();
    });
}

}  // namespace

void open_in_browser(const std::string& address) {
    using ShellExecuteWFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    static const auto shell_execute_w = system_function<ShellExecuteWFn>(L"shell32.dll", "ShellExecuteW");
    if (!shell_execute_w) return;
    const std::wstring a = to_wide(address);
    with_com([&] { return shell_execute_w(nullptr, L"open", a.c_str(), nullptr, nullptr, SW_SHOWNORMAL); });
}

Result<void> open_folder(std::string_view dir) {
    const std::wstring d = to_wide(dir);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The folder itself is the file to open: no verb names a program.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = d.c_str();
    info.nShow = SW_SHOWNORMAL;
    auto opened = shell_execute(info);
    if (opened.failed() && opened.error().code == ERROR_SUCCESS) return system_error(ERROR_FILE_NOT_FOUND);
    return opened;
}

namespace {
std::optional<bool> elevated_for_test;
}  // namespace

bool is_elevated() {
    if (elevated_for_test) return *elevated_for_test;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    unique_handle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return false;
    return elevation.TokenIsElevated != 0;
}

void set_elevated_for_test(std::optional<bool> elevated) { elevated_for_test = elevated; }

Result<unsigned long> run_elevated(const std::string& program, const std::vector<std::string>& args) {
    // The program is named by lpFile; the parameters are the arguments after it.
    const std::vector<std::string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
    const std::wstring file = to_wide(program);
    const std::wstring parameters = to_wide(build_command_line(rest));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (auto started = shell_execute(info); started.failed()) return started.error();
    if (!info.hProcess) return system_error(ERROR_INVALID_HANDLE);
    unique_handle process(info.hProcess);
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return last_error();
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) return last_error();
    return code;
}

}  // namespace platform
