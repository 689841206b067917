// One line "inside_ms=<ms>", then (when asked) one line a visible window, parents before
// their children and siblings in the order they were made:
//   depth|class|style|exstyle|x|y|width|height|font height|weight|face|text|items
// with the rectangle in the parent's client coordinates (the screen's for the
// top level) and items (a drop-down list's or a tab strip's) separated by
// tabs. The standard controls' own children are theirs to make and left out.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/startup_mark.h"

namespace platform {
namespace {

// What note_startup_turn remembers between calls. Once done is set, by a finished measurement or
// because none was asked for, later calls return at once.
struct Mark {
    bool checked = false;
    bool done = false;
    bool painted = false;
    std::wstring file;
    bool describe = false;
};

Mark& mark() {
    static Mark m;
    return m;
}

std::string to_utf8(const std::wstring& w) {
    // The first call only measures. Lengths are passed explicitly, so no terminator is counted,
    // and an empty string gives n = 0 and an empty result.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Wall-clock time since the process was created. Both times are in units of 100 ns, 10000 to the
// millisecond: a difference of 1234000 ticks is 123.4 ms.
double ms_since_creation() {
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    auto ticks = [](FILETIME f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

// Blanks out the characters that separate fields, items and lines, so that a caption such as "a|b"
// becomes "a b" and cannot shift the columns after it.
std::string clean(std::wstring s) {
    for (auto& c : s)
        if (c == L'|' || c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
    return to_utf8(s);
}

std::wstring text_of(HWND h) {
    // The length leaves out the terminator, hence one more. It may also be larger than the real
    // text, so the string is cut to the count GetWindowTextW returns.
    std::wstring s(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    s.resize(static_cast<std::size_t>(GetWindowTextW(h, s.data(), static_cast<int>(s.size()))));
    return s;
}

std::string items_of(HWND h, const std::wstring& cls) {
    std::string out;
    if (cls == WC_COMBOBOXW) {
        const int n = static_cast<int>(SendMessageW(h, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // CB_GETLBTEXTLEN does not count the terminator that CB_GETLBTEXT writes, so the
            // buffer has one character more, dropped again before the text is used.
            std::wstring s(static_cast<std::size_t>(SendMessageW(h, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            SendMessageW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(s.data()));
            s.resize(s.size() - 1);
            out += (i ? "\t" : "") + clean(s);
        }
    } else if (cls == WC_TABCONTROLW) {
        const int n = TabCtrl_GetItemCount(h);
        for (int i = 0; i < n; ++i) {
            wchar_t buf[256] = {};
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = buf;
            // The limit includes the terminator, so up to 255 characters of a label are kept.
            item.cchTextMax = 256;
            TabCtrl_GetItem(h, i, &item);
            out += (i ? "\t" : "") + clean(buf);
        }
    }
    return out;
}

void describe(FILE* f, HWND h, int depth) {
    wchar_t cls[128] = {};
    GetClassNameW(h, cls, 128);
    RECT r;
    GetWindowRect(h, &r);
    // For an owned top-level window GetParent returns the owner, so the depth test keeps such a
    // window in screen coordinates. Two points are mapped at once: the rectangle's top left and
    // bottom right corners.
    if (HWND parent = GetParent(h); parent && depth > 0) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    LOGFONTW lf{};
    // A control that uses the system font answers null; lf then stays zeroed and the line shows
    // height 0, weight 0 and an empty face.
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0))) GetObjectW(font, sizeof lf, &lf);
    std::fprintf(f, "%d|%s|%lx|%lx|%ld|%ld|%ld|%ld|%ld|%ld|%s|%s|%s\n", depth, to_utf8(cls).c_str(),
                 static_cast<unsigned long>(GetWindowLongW(h, GWL_STYLE)),
                 static_cast<unsigned long>(GetWindowLongW(h, GWL_EXSTYLE)), r.left, r.top, r.right - r.left,
                 r.bottom - r.top, lf.lfHeight, lf.lfWeight, clean(lf.lfFaceName).c_str(), clean(text_of(h)).c_str(),
                 items_of(h, cls).c_str());
    if (std::wstring(cls) != L"QuorvaneWindow" && std::wstring(cls) != L"QuorvaneReplica") return;
    // Top of the z-order first: made in that order, they come out in it.
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) describe(f, c, depth + 1);
}

// EnumWindows visits the top-level windows of other processes too, so the process id is compared
// as well as the class. Returning TRUE keeps the enumeration going past windows that do not match.
BOOL CALLBACK each_top_level(HWND h, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (pid == GetCurrentProcessId() && IsWindowVisible(h) && (std::wstring(cls) == L"QuorvaneWindow" || std::wstring(cls) == L"QuorvaneReplica"))
        describe(reinterpret_cast<FILE*>(lp), h, 0);
    return TRUE;
}

}  // namespace

// Waits for a turn that finds a paint behind it and the queue empty, then writes the file once.
// Until then each call only updates the mark and looks at the queue.
void note_startup_turn(unsigned message) {
    Mark& m = mark();
    if (m.done) return;
    if (!m.checked) {
        m.checked = true;
        const wchar_t* file = _wgetenv(L"QUORVANE_STARTUP_MARK");
        if (!file || !*file) {
            // An unset or empty variable settles it for the life of the process: the environment
            // is not read again.
            m.done = true;
            return;
        }
        m.file = file;
        const wchar_t* d = _wgetenv(L"QUORVANE_STARTUP_DESCRIBE");
        m.describe = d && *d;
    }
    if (message == WM_PAINT) m.painted = true;
    // The high word tells what is in the queue now, the low word only what was added since the
    // last look. QS_ALLINPUT includes QS_PAINT, so a window still waiting to be painted holds the
    // measurement back.
    if (!m.painted || HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0) return;
    // Set before the file is opened, so a file that cannot be opened is not tried again on every
    // message.
    m.done = true;
    // Taken before the file is opened and the windows are described, so that neither adds to the
    // time reported.
    const double at = ms_since_creation();
    if (FILE* f = _wfopen(m.file.c_str(), L"wb")) {
        std::fprintf(f, "inside_ms=%.1f\n", at);
        if (m.describe) EnumWindows(each_top_level, reinterpret_cast<LPARAM>(f));
        std::fclose(f);
    }
}

}  // namespace platform
