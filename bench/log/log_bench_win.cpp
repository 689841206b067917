// The activity log under load: the time of one append (the line added and
// the view painted, as the user sees it) with 0, 1 MB and 10 MB already in
// the log, and with one line of 1,000,000 characters; and how long the
// window takes to answer input meanwhile. The log view of the tool against
// the multi-line edit control it replaced (--edit). The log is at the tool's
// size (95 characters, 12 lines, below the rest of a 900 x 700 window).
//
//   log_bench.exe [--edit] [appends per size]
//   log_bench.exe --show    (a few lines, a selection and the long line, then
//                            the window stays up to be looked at)
//   log_bench.exe --flood [seconds] [lines a second]
//                           (a worker posts lines to the interface thread, as
//                            the tool's workers do, default 3 s of 10,000 a
//                            second after the log is grown to 10 MB, while
//                            another process sends WM_NULL every 5 ms and
//                            times each answer)
//   log_bench.exe --ping HWND SECONDS   (that other process)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <thread>

#include "../bare_window/bench_window.h"
#include "platform/background.h"
#include "platform/event_loop.h"
#include "platform/log_view.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "platform/widgets.h"

using namespace platform;

namespace {

using bench::now_ms;

// A line such as the tool logs: a command line, a process that ended.
std::string typical_line(int i) {
    return "启动服务器: \"C:\\ARK\\ShooterGame\\Binaries\\Win64\\ArkAscendedServer.exe\" TheIsland_WP?listen?Port=7777 #" +
           std::to_string(i);
}

struct Log {
    virtual ~Log() = default;
    virtual void append(const std::string& text) = 0;
    virtual HWND hwnd() const = 0;
};

struct ViewLog : Log {
    LogView view;
    explicit ViewLog(Container& parent) : view(parent) {
        view.set_width_chars(95);
        view.set_height_lines(12);
        parent.set_layout<StackLayout>().add(view, {.fill = Fill::both, .expand = true});
    }
    void append(const std::string& text) override { view.append(text); }
    HWND hwnd() const override { return view.hwnd(); }
};

// What the log did before: append at the end of a multi-line edit control,
// scroll it. The edit fills a frame of the log view's size.
struct EditLog : Log {
    Frame box;
    HWND edit = nullptr;
    HFONT font = nullptr;
    bool fitted = false;
    explicit EditLog(Container& parent) : box(parent) {
        {
            LogView probe(parent);
            probe.set_width_chars(95);
            probe.set_height_lines(12);
            const Size s = probe.natural_size();
            box.set_width_px(MulDiv(s.w, 96, probe.dpi()));
            box.set_height_px(MulDiv(s.h, 96, probe.dpi()));
        }
        parent.set_layout<StackLayout>().add(box, {.fill = Fill::both, .expand = true});
        edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY,
                               0, 0, 0, 0, box.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
        NONCLIENTMETRICSW ncm{};
        ncm.cbSize = sizeof ncm;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
        font = CreateFontIndirectW(&ncm.lfMessageFont);
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // A standard edit control stops at 32K characters.
        SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    }
    void append(const std::string& text) override {
        if (!fitted) {  // the frame has its place once the window is laid out
            const Rect r = box.geometry();
            SetWindowPos(edit, nullptr, 0, 0, r.w, r.h, SWP_NOZORDER | SWP_NOACTIVATE);
            fitted = true;
        }
        std::wstring add;
        for (wchar_t c : to_wide(text)) {
            if (c == L'\n') add += L'\r';
            add += c;
        }
        const int end = GetWindowTextLengthW(edit);
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(add.c_str()));
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    }
    HWND hwnd() const override { return edit; }
    ~EditLog() override {
        DestroyWindow(edit);
        DeleteObject(font);
    }
};

struct Figures {
    double median = 0, p90 = 0, max = 0;
};

Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v[v.size() * 9 / 10], v.back()};
}

struct Appends {
    std::vector<double> total, append, paint;
};

// Appends and paints; the time of each, and of its two parts.
Appends appends(Log& log, int n, int from) {
    Appends t;
    for (int i = 0; i < n; ++i) {
        const double t0 = now_ms();
        log.append(typical_line(from + i) + "\n");
        const double t1 = now_ms();
        // What the event loop would do next: the messages the append left
        // (the scroll bar's timer when it is due), and the painting.
        for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&msg);
        UpdateWindow(log.hwnd());
        const double t2 = now_ms();
        t.total.push_back(t2 - t0);
        t.append.push_back(t1 - t0);
        t.paint.push_back(t2 - t1);
    }
    return t;
}

// What the user does while lines arrive: page up, page down, drag a
// selection, resize the window; each until it is painted.
std::vector<double> inputs(Log& log, HWND top) {
    std::vector<double> t;
    auto timed = [&](auto&& f) {
        const double t0 = now_ms();
        f();
        UpdateWindow(top);
        UpdateWindow(log.hwnd());
        t.push_back(now_ms() - t0);
    };
    HWND h = log.hwnd();
    timed([&] { SendMessageW(h, WM_VSCROLL, SB_PAGEUP, 0); });
    timed([&] { SendMessageW(h, WM_VSCROLL, SB_PAGEDOWN, 0); });
    timed([&] {
        SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 60));
        SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(200, 60));
    });
    RECT r;
    GetWindowRect(top, &r);
    timed([&] { SetWindowPos(top, nullptr, 0, 0, r.right - r.left - 120, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER); flush_layout(); });
    timed([&] { SetWindowPos(top, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER); flush_layout(); });
    timed([&] { SendMessageW(h, WM_VSCROLL, SB_BOTTOM, 0); });
    return t;
}

// Grows the log to about `bytes` of UTF-8 in lines of the typical kind,
// in large appends (their time is not measured).
void grow(Log& log, std::size_t bytes, std::size_t& have, int& counter) {
    std::string block;
    while (have < bytes) {
        const std::string line = typical_line(counter++) + "\n";
        block += line;
        have += line.size();
        if (block.size() > 256 * 1024) {
            log.append(block);
            block.clear();
            pump_for(std::chrono::milliseconds(0));
        }
    }
    if (!block.empty()) log.append(block);
    UpdateWindow(log.hwnd());
}

void report(const char* what, const std::vector<double>& t) {
    const Figures f = figures(t);
    std::printf("  %-34s median %7.3f ms  p90 %7.3f ms  max %8.3f ms  (n=%zu)\n", what, f.median, f.p90, f.max, t.size());
    std::fflush(stdout);
}

void report(const char* what, const Appends& t) {
    report(what, t.total);
    report("  of which the append", t.append);
    report("  of which the rest (painting)", t.paint);
}

// The other process: WM_NULL to the window every 5 ms for the given time,
// each answer timed; prints the figures.
int ping(HWND target, double seconds) {
    std::vector<double> t;
    std::string slow;
    int unanswered = 0;
    const double start = now_ms(), end = start + seconds * 1000;
    while (now_ms() < end) {
        const double t0 = now_ms();
        DWORD_PTR r = 0;
        if (!SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r)) ++unanswered;
        const double took = now_ms() - t0;
        t.push_back(took);
        if (took > 50) slow += " " + std::to_string(static_cast<int>(took)) + " ms at " + std::to_string(static_cast<int>(t0 - start));
        Sleep(5);
    }
    const Figures f = figures(t);
    std::printf("  WM_NULL from another process: median %.2f ms  p90 %.2f ms  max %.1f ms  (n=%zu)%s\n", f.median, f.p90,
                f.max, t.size(), unanswered ? "  (some never answered)" : "");
    if (!slow.empty()) std::printf("  over 50 ms:%s\n", slow.c_str());
    std::fflush(stdout);
    return 0;
}

// Lines posted by a worker at a steady rate, each appended on the interface
// thread, while the other process pings the window.
int flood(Log& log, TopLevel& top, double seconds, int per_second) {
    top.show();
    flush_layout();
    std::size_t have = 0;
    int counter = 0;
    grow(log, 10u * 1000 * 1000, have, counter);
    pump_for(std::chrono::milliseconds(100));
    enable_posts_to_ui_thread();

    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    wchar_t cmd[MAX_PATH + 64];
    std::swprintf(cmd, sizeof cmd / sizeof cmd[0], L"\"%ls\" --ping %llu %.1f", exe,
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(top.hwnd())), seconds + 1.5);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("could not start the pinging process\n");
        return 1;
    }
    CloseHandle(pi.hThread);

    std::atomic<int> appended{0};
    const int total = static_cast<int>(seconds * per_second);
    // The flood begins once the other process has been answering for half
    // a second, and lasts `seconds`; it pings for a second more.
    pump_for(std::chrono::milliseconds(500));
    const double t0 = now_ms();
    double last_append = t0;
    std::thread worker([&] {
        for (int i = 0; i < total;) {
            // As many as are due by now, then a short wait.
            const int due = std::min(total, static_cast<int>((now_ms() - t0) * per_second / 1000) + 1);
            for (; i < due; ++i)
                post_to_ui_thread([&log, &appended, &last_append, line = typical_line(counter + i) + "\n"] {
                    log.append(line);
                    ++appended;
                    last_append = now_ms();
                });
            Sleep(1);
        }
    });
    // The tool's event loop until the other process is done.
    std::thread waiter([&] {
        WaitForSingleObject(pi.hProcess, INFINITE);
        post_to_ui_thread([] { PostQuitMessage(0); });
    });
    run_event_loop(top);
    worker.join();
    waiter.join();
    CloseHandle(pi.hProcess);
    std::printf("  %d lines posted at %d a second, %d appended, the last %.0f ms after the first was posted\n", total,
                per_second, appended.load(), last_append - t0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"--ping") == 0)
        return ping(reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wtoi64(argv[2]))), _wtof(argv[3]));
    bool edit = false, show = false, flooding = false;
    int n = 200;
    std::vector<double> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--edit") == 0) edit = true;
        else if (std::wcscmp(argv[i], L"--show") == 0) show = true;
        else if (std::wcscmp(argv[i], L"--flood") == 0) flooding = true;
        else numbers.push_back(_wtof(argv[i]));
    }
    if (!flooding && !numbers.empty()) n = std::max(1, static_cast<int>(numbers[0]));
    TopLevel top("log bench", 900, 700);
    // As in the tool: the log in its frame at the bottom, at its own size;
    // the rest of the window above it.
    Frame frame(top);
    Frame above(top);
    auto& window = top.set_layout<StackLayout>();
    window.add(frame, {.side = Side::bottom, .fill = Fill::both, .pad = {10, 5, 10, 5}});
    window.add(above, {.fill = Fill::both, .expand = true});
    std::unique_ptr<Log> log = edit ? std::unique_ptr<Log>(new EditLog(frame)) : std::unique_ptr<Log>(new ViewLog(frame));
    if (flooding) {
        const double seconds = numbers.size() > 0 ? numbers[0] : 3.0;
        const int per_second = numbers.size() > 1 ? static_cast<int>(numbers[1]) : 10000;
        std::printf("%s under a flood after 10 MB\n", edit ? "edit control (before)" : "log view");
        return flood(*log, top, seconds, per_second);
    }
    top.show();
    flush_layout();
    pump_for(std::chrono::milliseconds(50));

    if (show) {
        for (int i = 0; i < 6; ++i) log->append(typical_line(i) + "\n");
        std::string name(1'000'000, 'N');
        for (std::size_t i = 80; i < name.size(); i += 80) name[i] = ' ';
        log->append("服务器名称: " + name + " 启动\n");
        for (int i = 6; i < 9; ++i) log->append(typical_line(i) + "\n");
        if (auto* v = dynamic_cast<ViewLog*>(log.get())) {
            const std::size_t end = to_wide(v->view.text()).size();
            v->view.select(end - 3 * to_wide(typical_line(0) + "\n").size() + 6, end - 40);
        }
        SetFocus(log->hwnd());
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return 0;
    }
    std::printf("%s, %d appends per size\n", edit ? "edit control (before)" : "log view", n);
    std::size_t have = 0;
    int counter = 0;
    for (std::size_t mb : {0, 1, 10}) {
        const double t0 = now_ms();
        grow(*log, mb * 1000 * 1000, have, counter);
        std::printf("log at %zu MB (%zu bytes, grown in %.0f ms)\n", mb, have, now_ms() - t0);
        const auto a = appends(*log, n, counter);
        counter += n;
        report("append + paint", a);
        report("input + paint", inputs(*log, top.hwnd()));
    }

    // One line of a million characters (a session name that long, then "启动").
    std::string name(1'000'000, 'N');
    for (std::size_t i = 80; i < name.size(); i += 80) name[i] = ' ';
    const double t0 = now_ms();
    log->append("服务器名称: " + name + " 启动\n");
    UpdateWindow(log->hwnd());
    std::printf("one line of 1,000,000 characters\n");
    report("that append + paint", {now_ms() - t0});
    report("append + paint after it", appends(*log, n, counter));
    SendMessageW(log->hwnd(), WM_VSCROLL, SB_BOTTOM, 0);
    for (int i = 0; i < 3; ++i) SendMessageW(log->hwnd(), WM_VSCROLL, SB_PAGEUP, 0);  // inside the long line
    report("input + paint inside it", inputs(*log, top.hwnd()));
    return 0;
}
