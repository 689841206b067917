// Shared by the helper programs: the test's settings from the environment and
// the record of how the program was started.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace helper {

inline std::wstring env(const wchar_t* name) {
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring v(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, v.data(), n);
    v.resize(got < n ? got : 0);
    return v;
}

inline long env_number(const wchar_t* name, long fallback) {
    const std::wstring v = env(name);
    if (v.empty()) return fallback;
    long n = 0;
    bool negative = false;
    std::size_t i = 0;
    if (v[0] == L'-') {
        negative = true;
        i = 1;
    }
    for (; i < v.size() && v[i] >= L'0' && v[i] <= L'9'; ++i) n = n * 10 + (v[i] - L'0');
    return negative ? -n : n;
}

inline std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

inline std::wstring current_dir() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring d(n, L'\0');
    d.resize(GetCurrentDirectoryW(n, d.data()));
    return d;
}

// Record: NUL-terminated UTF-8 fields: kind, pid, working folder, the whole
// command line, then argv. Written beside and renamed, so the test never
// reads half a record. Goes to QUORVANE_RECORD_DIR\<kind>-<pid>.rec.
inline void write_record(const wchar_t* kind, int argc, wchar_t** argv) {
    const std::wstring dir = env(L"QUORVANE_RECORD_DIR");
    if (dir.empty()) return;
    std::vector<std::wstring> fields{kind, std::to_wstring(GetCurrentProcessId()), current_dir(),
                                     GetCommandLineW()};
    for (int i = 0; i < argc; ++i) fields.emplace_back(argv[i]);
    std::string bytes;
    for (const auto& f : fields) {
        bytes += utf8(f);
        bytes += '\0';
    }
    const std::wstring name = dir + L"\\" + kind + L"-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring part = name + L".part";
    HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    CloseHandle(h);
    MoveFileExW(part.c_str(), (name + L".rec").c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Runs for the chosen time (milliseconds), or until ended when none is chosen.
inline void live(const wchar_t* variable) {
    const long ms = env_number(variable, -1);
    Sleep(ms < 0 ? INFINITE : static_cast<DWORD>(ms));
}

// Appends one line to QUORVANE_RECORD_DIR\<prefix>-<pid>.log, what a stand-in
// was sent, for the test to read.
inline void note_line(const wchar_t* prefix, const std::string& text) {
    const std::wstring dir = env(L"QUORVANE_RECORD_DIR");
    if (dir.empty()) return;
    const std::wstring file = dir + L"\\" + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    // The console's connections note from threads of their own, and the test
    // may be reading the file: one line at a time, and a line is never lost
    // to a moment's sharing violation.
    static std::mutex one_at_a_time;
    std::lock_guard lock(one_at_a_time);
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 400 && h == INVALID_HANDLE_VALUE; ++attempt) {
        h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) Sleep(5);
    }
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string line = text + "\n";
    DWORD wrote = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    CloseHandle(h);
}

}  // namespace helper
