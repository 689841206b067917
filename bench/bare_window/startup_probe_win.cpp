// startup_probe TITLE PROGRAM [ARGS...]
// Starts PROGRAM and measures two times from CreateProcessW: until a visible
// top-level window of that process with the exact title TITLE answers a sent
// WM_NULL (its event loop takes input), and until the process is idle
// (WaitForInputIdle: its queue empty, first paint and posted work done), which
// is when a user can really work with it. Then waits a moment, reads the
// process's memory counters, closes the window and prints one line:
//   ready_ms=<ms> idle_ms=<ms> working_set=<bytes> private=<bytes> peak_working_set=<bytes>
// With QUORVANE_STARTUP_MARK naming a file (which the program inherits and
// writes, src/platform/startup_mark.h), the line also has inside_ms=<ms>: the
// program's own point, its queue empty after the first paint, timed from its
// creation.
// Exit code 0 on success, 2 when the window never became ready or idle.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    DWORD pid;
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK find_window(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
    wchar_t text[256];
    if (GetWindowTextW(hwnd, text, 256) > 0 && std::wcscmp(text, s->title) == 0) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The C runtime's quoting, enough for paths with blanks.
std::wstring quote(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    unsigned backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: startup_probe TITLE PROGRAM [ARGS...]\n", stderr);
        return 1;
    }
    std::wstring cmd;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) cmd += L' ';
        cmd += quote(argv[i]);
    }
    const wchar_t* mark = _wgetenv(L"QUORVANE_STARTUP_MARK");
    if (mark && *mark) DeleteFileW(mark);
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(argv[2], cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
        return 1;
    }
    Search s{pi.dwProcessId, argv[1], nullptr};
    bool ready = false;
    for (;;) {
        QueryPerformanceCounter(&t1);
        if ((t1.QuadPart - t0.QuadPart) / freq.QuadPart > 60) break;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
        if (!s.found) EnumWindows(find_window, reinterpret_cast<LPARAM>(&s));
        if (s.found) {
            DWORD_PTR r = 0;
            if (SendMessageTimeoutW(s.found, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r)) {
                QueryPerformanceCounter(&t1);
                ready = true;
                break;
            }
        }
        Sleep(1);
    }
    // Idle is measured after the answer: a process that went idle before its
    // window existed (none of ours does) must not count as ready.
    LARGE_INTEGER t2 = t1;
    if (ready) {
        ready = WaitForInputIdle(pi.hProcess, 60000) == 0;
        QueryPerformanceCounter(&t2);
    }
    int rc = 2;
    if (ready) {
        const auto since_start = [&](LARGE_INTEGER t) {
            return 1000.0 * double(t.QuadPart - t0.QuadPart) / double(freq.QuadPart);
        };
        Sleep(500);  // let the first paint and any start-up timers settle
        PROCESS_MEMORY_COUNTERS_EX pmc{};
        pmc.cb = sizeof pmc;
        GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
        std::string inside;
        if (mark && *mark)
            if (FILE* f = _wfopen(mark, L"rb")) {
                char line[64] = {};
                if (std::fgets(line, sizeof line, f)) inside = line;
                std::fclose(f);
                while (!inside.empty() && (inside.back() == '\n' || inside.back() == '\r')) inside.pop_back();
                inside = " " + inside;
            }
        std::printf("ready_ms=%.1f idle_ms=%.1f working_set=%llu private=%llu peak_working_set=%llu%s\n",
                    since_start(t1), since_start(t2),
                    static_cast<unsigned long long>(pmc.WorkingSetSize),
                    static_cast<unsigned long long>(pmc.PrivateUsage),
                    static_cast<unsigned long long>(pmc.PeakWorkingSetSize), inside.c_str());
        rc = 0;
        PostMessageW(s.found, WM_CLOSE, 0, 0);
    } else {
        std::fputs("window never became ready or idle\n", stderr);
    }
    if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return rc;
}
