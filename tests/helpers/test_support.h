// For the Windows tests: temporary folders whose path holds blanks and
// Chinese, the helper programs put where the tool looks for the real ones, and
// the records those helpers leave. Header-only; tests include it by relative
// path.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <charconv>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_loop.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "platform/widgets.h"

namespace quorvane_test {

inline std::wstring w(const std::string& s) { return platform::to_wide(s); }
inline std::string u(const std::wstring& s) { return platform::to_utf8(s); }

inline void remove_tree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring full = dir + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(full);
            } else {
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
}

// A fresh folder in the temporary folder, removed with all its content.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        const DWORD n = GetTempPathW(0, nullptr);
        std::wstring base(n, L'\0');
        base.resize(GetTempPathW(n, base.data()));
        if (!base.empty() && base.back() == L'\\') base.pop_back();
        path_ = base + L"\\quorvane 测试 目录 " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        remove_tree(path_);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempDir() { remove_tree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return u(path_); }
    std::string operator/(const std::string& name) const { return path() + "\\" + name; }

private:
    std::wstring path_;
};

inline void make_dirs(const std::wstring& dir) {
    const auto pos = dir.find_last_of(L'\\');
    if (pos != std::wstring::npos && pos > 2) make_dirs(dir.substr(0, pos));
    CreateDirectoryW(dir.c_str(), nullptr);
}

inline std::string helper_path(const std::string& exe_name) {
    return std::string(QUORVANE_HELPER_DIR) + "\\" + exe_name;
}

// Copies a helper program to the given full path, making its folders.
inline bool install_helper(const std::string& exe_name, const std::string& dest) {
    const std::wstring d = w(dest);
    make_dirs(d.substr(0, d.find_last_of(L'\\')));
    return CopyFileW(w(helper_path(exe_name)).c_str(), d.c_str(), FALSE) != 0;
}

inline bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

inline std::string system_dir() {
    const UINT n = GetSystemDirectoryW(nullptr, 0);
    std::wstring d(n, L'\0');
    d.resize(GetSystemDirectoryW(d.data(), n));
    return u(d);
}

// Puts a helper in place of a program of the system folder and puts the
// original back afterwards. Only ever under Wine, in the test's own prefix:
// on a real Windows the test is skipped instead (see active()).
class SystemStandIn {
public:
    explicit SystemStandIn(const std::string& exe_name) {
        if (!running_under_wine()) return;
        target_ = w(system_dir() + "\\" + exe_name);
        backup_ = target_ + L".quorvane-original";
        had_original_ = GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES;
        // A backup left by an interrupted run is the real original.
        if (GetFileAttributesW(backup_.c_str()) != INVALID_FILE_ATTRIBUTES) {
            had_original_ = true;
        } else if (had_original_ && !CopyFileW(target_.c_str(), backup_.c_str(), TRUE)) {
            return;
        }
        active_ = CopyFileW(w(helper_path(exe_name)).c_str(), target_.c_str(), FALSE) != 0;
        // Wine runs its built-in program of that name instead of a file in
        // the system folder unless the prefix's load order says native.
        override_name_ = w(exe_name);
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &overrides_, nullptr) ==
            ERROR_SUCCESS) {
            wchar_t old[64];
            DWORD size = sizeof old;
            DWORD type = 0;
            if (RegQueryValueExW(overrides_, override_name_.c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
                type == REG_SZ) {
                old_override_.assign(old, size / sizeof(wchar_t));
                while (!old_override_.empty() && old_override_.back() == L'\0') old_override_.pop_back();
                had_override_ = true;
            }
            const wchar_t native[] = L"native";
            RegSetValueExW(overrides_, override_name_.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(native), sizeof native);
        }
    }
    ~SystemStandIn() {
        if (target_.empty()) return;
        if (overrides_) {
            if (had_override_)
                RegSetValueExW(overrides_, override_name_.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(old_override_.c_str()),
                               static_cast<DWORD>((old_override_.size() + 1) * sizeof(wchar_t)));
            else
                RegDeleteValueW(overrides_, override_name_.c_str());
            RegCloseKey(overrides_);
        }
        if (had_original_) {
            if (MoveFileExW(backup_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
            CopyFileW(backup_.c_str(), target_.c_str(), FALSE);
            DeleteFileW(backup_.c_str());
        } else {
            DeleteFileW(target_.c_str());
        }
    }
    SystemStandIn(const SystemStandIn&) = delete;
    SystemStandIn& operator=(const SystemStandIn&) = delete;
    bool active() const { return active_; }
    // Takes the stand-in away too, as if the system had no such program; the
    // original still comes back at the end.
    bool remove() { return DeleteFileW(target_.c_str()) != 0; }

private:
    std::wstring target_, backup_, override_name_, old_override_;
    HKEY overrides_ = nullptr;
    bool had_original_ = false;
    bool had_override_ = false;
    bool active_ = false;
};

// What the certificate utility writes to its error output when access is
// denied, in text this run's OEM and ANSI code pages both hold (the stand-in writes it
// with LF line breaks).
inline std::string certutil_denied_text() {
    if (GetACP() == 936)
        return "CertUtil: -addstore 命令失败: 0x80070005 (WIN32: 5 ERROR_ACCESS_DENIED)\nCertUtil: 拒绝访问。\n";
    return "CertUtil: -addstore command FAILED: 0x80070005 (WIN32: 5 ERROR_ACCESS_DENIED)\nCertUtil: Accès refusé.\n";
}

// Sets an environment variable (inherited by children) for the scope.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value) : name_(w(name)) {
        const DWORD n = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
        if (n > 0) {
            old_.assign(n, L'\0');
            old_.resize(GetEnvironmentVariableW(name_.c_str(), old_.data(), n));
            had_ = true;
        }
        SetEnvironmentVariableW(name_.c_str(), w(value).c_str());
    }
    ~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring name_, old_;
    bool had_ = false;
};

struct Record {
    std::string kind;
    unsigned long pid = 0;
    std::string cwd;
    std::string command_line;
    std::vector<std::string> argv;
};

inline bool read_whole(const std::wstring& path, std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bytes.clear();
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    return true;
}

// A handle to every helper whose record was read, kept for the test program's
// life: Wine gives an ended process's id to the next one at once, and a new
// server under an earlier one's id would be taken for it by its old record.
// An id is not given again while a handle to its process is open.
inline void keep_id_taken(unsigned long pid) {
    static std::vector<unsigned long> kept;
    if (std::find(kept.begin(), kept.end(), pid) != kept.end()) return;
    if (OpenProcess(SYNCHRONIZE, FALSE, pid)) kept.push_back(pid);
}

// Every record of that kind in the folder, oldest first.
inline std::vector<Record> read_records(const std::string& dir, const std::string& kind) {
    struct Found {
        FILETIME time;
        Record record;
    };
    std::vector<Found> found;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(w(dir + "\\" + kind + "-*.rec").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return {};
    do {
        std::string bytes;
        if (!read_whole(w(dir) + L"\\" + fd.cFileName, bytes)) continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\0') {
                fields.push_back(bytes.substr(start, i - start));
                start = i + 1;
            }
        }
        if (fields.size() < 4) continue;
        Record r;
        r.kind = fields[0];
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), r.pid);
        r.cwd = fields[2];
        r.command_line = fields[3];
        r.argv.assign(fields.begin() + 4, fields.end());
        keep_id_taken(r.pid);
        found.push_back({fd.ftCreationTime, std::move(r)});
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::vector<Record> out;
    while (!found.empty()) {
        std::size_t oldest = 0;
        for (std::size_t i = 1; i < found.size(); ++i)
            if (CompareFileTime(&found[i].time, &found[oldest].time) < 0) oldest = i;
        out.push_back(std::move(found[oldest].record));
        found.erase(found.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    return out;
}

// Waits (without an event loop) until the folder holds count records.
inline std::vector<Record> wait_for_records(const std::string& dir, const std::string& kind,
                                            std::size_t count,
                                            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto records = read_records(dir, kind);
        if (records.size() >= count || std::chrono::steady_clock::now() > end) return records;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A process by id still running? (For checks that a child really ended.)
inline bool process_alive(unsigned long pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return false;
    const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

// Waits (without an event loop) until a process by id has ended; true when
// it has (or was gone already).
inline bool wait_for_exit(unsigned long pid, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return true;
    const bool ended = WaitForSingleObject(h, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

// A test clock for the timer queue that pump_until_idle moves over the tool's
// short deferrals (a layout 100 ms after a click), so that a test waits for
// their effect and not for their time. One at a time, like the clock.
class IdleClock {
public:
    IdleClock() { current() = this; }
    ~IdleClock() { current() = nullptr; }
    IdleClock(const IdleClock&) = delete;
    IdleClock& operator=(const IdleClock&) = delete;
    static IdleClock*& current() {
        static IdleClock* c = nullptr;
        return c;
    }
    platform::ManualClock clock;
};

// Runs the event loop until its next idle moment, when the queue holds
// nothing (the tool's own idle work, such as the take-over scan, has run by
// then). False when none came within the limit.
inline bool pump_until_next_idle(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    bool idle = false;
    platform::when_idle([&idle] { idle = true; });
    return platform::pump_until([&idle] { return idle; }, limit);
}

// Runs the event loop until the interface has nothing left to do: no message
// waiting and no timer due within `soon` (the tool's short deferrals); a poll
// further out is not waited for.
// Under an IdleClock the deferrals fire as soon as the messages are handled.
// False when it is still busy at the limit.
inline bool pump_until_idle(std::chrono::milliseconds soon = std::chrono::milliseconds(250),
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + limit;
    for (;;) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now());
        const bool quiet = platform::pump_until(
            [&] {
                if (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0) return false;
                if (IdleClock::current()) return true;  // its deferrals are moved over below
                const auto next = platform::next_timer_due();
                return !next || *next > soon;
            },
            left.count() > 0 ? left : milliseconds(0));
        if (!quiet) return false;
        const auto next = platform::next_timer_due();
        if (!IdleClock::current() || !next || *next > soon) return true;
        if (steady_clock::now() >= end) return false;
        IdleClock::current()->clock.advance(*next);
    }
}

// Wine leaves the console host of a console child behind when the child is
// terminated while its console is still being set up; that host keeps the
// test's output open and ctest would wait for it. The tests wait for a child
// to be up before ending it; this ends any such host of our own children that
// is left all the same.
inline void end_orphaned_consoles(const std::vector<unsigned long>& our_children) {
    if (!running_under_wine() || our_children.empty()) return;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof pe;
    for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe)) {
        if (lstrcmpiW(pe.szExeFile, L"conhost.exe") != 0) continue;
        bool ours = false;
        for (const unsigned long pid : our_children) ours = ours || pe.th32ParentProcessID == pid;
        if (!ours || process_alive(pe.th32ParentProcessID)) continue;
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pe.th32ProcessID)) {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 2000);
            CloseHandle(h);
        }
    }
    CloseHandle(snap);
}

// Ends every stand-in server the records in records_dir name (ours, started
// by the test or by the tool), then the console hosts Wine left of them and
// of the other children named.
inline void end_recorded_servers(const std::string& records_dir, std::vector<unsigned long> children = {}) {
    for (const auto& r : read_records(records_dir, "server")) {
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, r.pid)) {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
        children.push_back(r.pid);
    }
    end_orphaned_consoles(children);
}

// A handle that holds a file the way another program might.
struct Holder {
    HANDLE h;
    Holder(const std::string& path, DWORD share)
        : h(CreateFileW(w(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Holder() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
};

// Puts text on the clipboard for a WM_PASTE; false when the clipboard is busy.
inline bool put_on_clipboard(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    return true;
}

// A window's text.
inline std::string window_text(HWND h) {
    const int n = GetWindowTextLengthW(h);
    std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
    s.resize(static_cast<std::size_t>(GetWindowTextW(h, s.data(), n + 1)));
    return u(s);
}

// A shown dialog box (class #32770) of the thread, or nothing.
inline HWND shown_dialog(DWORD thread = GetCurrentThreadId()) {
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND h, LPARAM out) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(h, cls, 16);
            if (!IsWindowVisible(h) || std::wstring(cls) != L"#32770") return TRUE;
            *reinterpret_cast<HWND*>(out) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A window's rectangle in the client coordinates of another window, or on
// the screen.
inline RECT window_rect(HWND h, HWND in = nullptr) {
    RECT r;
    GetWindowRect(h, &r);
    if (in) MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The slot a label (or a link) has in its parent's layout, in the client
// coordinates of another window or on the screen; the label's window may sit
// inset in it.
inline RECT label_rect(const platform::Widget& l, HWND in = nullptr) {
    const platform::Rect g = l.geometry();
    RECT r{g.x, g.y, g.right(), g.bottom()};
    MapWindowPoints(l.parent()->hwnd(), in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A left click in the middle of a label's (or a link's) window, as from the
// mouse.
inline void click_label(const platform::Widget& l) {
    RECT rc;
    GetClientRect(l.hwnd(), &rc);
    const LPARAM at = MAKELPARAM(rc.right / 2, rc.bottom / 2);
    SendMessageW(l.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(l.hwnd(), WM_LBUTTONUP, 0, at);
}

// The cursor that the mouse over a point of a window's client area gets.
inline HCURSOR cursor_at(HWND h, int x, int y) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    POINT p{x, y};
    ClientToScreen(h, &p);
    SetCursorPos(p.x, p.y);
    // The window under that point decides, as for the mouse.
    POINT in = p;
    ScreenToClient(h, &in);
    HWND under = ChildWindowFromPointEx(h, in, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (!under) under = h;
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(w(dir + "\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring n = fd.cFileName;
        if (n != L"." && n != L"..") names.push_back(u(n));
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// A console window of a stand-in or a dialog can take the activation, and
// with it the focus; as a user would, a test brings its window back first
// (which gives the focus back to the control that had it). Under Wine each
// window test program has a desktop of its own (scripts/wine-test), so no
// other program's window can take it; the wait is for the activation, not
// for a time, and its limit only keeps a broken run from hanging.
inline void activate(HWND root) {
    if (GetActiveWindow() == root) return;
    if (!SetForegroundWindow(root)) SetActiveWindow(root);
    platform::pump_until([&] { return GetActiveWindow() == root; }, std::chrono::seconds(30));
}

// This thread's front-most shown top-level window, or nothing.
inline HWND front_window() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM out) -> BOOL {
            if (!IsWindowVisible(h) || GetWindow(h, GW_OWNER)) return TRUE;
            *reinterpret_cast<HWND*>(out) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Tab or Shift+Tab to the focused window, as the keyboard would send it.
// The window the focus was last seen in comes back first (see activate); when
// the focus went to another program before this test saw it, this thread's
// front-most window.
inline void press_tab(bool shift) {
    static HWND last_root = nullptr;
    if (HWND f = GetFocus()) last_root = GetAncestor(f, GA_ROOT);
    if (!last_root || !IsWindow(last_root) || !IsWindowVisible(last_root)) last_root = front_window();
    if (last_root) activate(last_root);
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    pump_until_idle();
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

}  // namespace quorvane_test
