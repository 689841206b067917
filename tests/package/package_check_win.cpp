// Starts the unzipped quorvane.exe (folder from QUORVANE_PACKAGE_DIR) as a
// user would and drives its window from this separate process: both editor
// tabs show the starter values, and saving each tab reports the lines it
// rewrote and creates the server copies.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "quorvane_version.h"

namespace {

using namespace std::chrono_literals;

std::wstring package_dir() {
    const wchar_t* dir = _wgetenv(L"QUORVANE_PACKAGE_DIR");
    return dir ? dir : L"";
}

// WM_GETTEXT itself: GetWindowTextW does not ask a window of another process,
// and an edit control keeps its text apart from the caption.
std::wstring window_text(HWND h) {
    DWORD_PTR len = 0;
    SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len);
    std::wstring s(static_cast<size_t>(len) + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()), SMTO_ABORTIFHUNG, 5000,
                        &got);
    s.resize(static_cast<size_t>(got));
    return s;
}

std::wstring class_name(HWND h) {
    wchar_t buf[256] = {};
    GetClassNameW(h, buf, 256);
    return buf;
}

std::vector<HWND> descendants(HWND parent) {
    std::vector<HWND> out;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

// An empty class matches any.
HWND find_child(HWND parent, const std::wstring& cls, const std::wstring& text) {
    for (HWND h : descendants(parent))
        if ((cls.empty() || _wcsicmp(class_name(h).c_str(), cls.c_str()) == 0) && window_text(h) == text)
            return h;
    return nullptr;
}

template <class F>
bool wait_for(F&& f, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (f()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return f();
}

std::string file_bytes(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string out;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(h);
    return out;
}

class Package : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = package_dir();
        ASSERT_FALSE(dir_.empty()) << "QUORVANE_PACKAGE_DIR is not set";
        std::wstring exe = dir_ + L"\\quorvane.exe";
        std::wstring cmd = L"\"" + exe + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // Started from another working folder: only the exe's place counts.
        wchar_t tmp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, tmp);
        ASSERT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, tmp,
                                   &si, &pi_))
            << GetLastError();
        WaitForInputIdle(pi_.hProcess, 20000);
        ASSERT_TRUE(wait_for([&] { return (main_ = own_window(platform::to_wide("Quorvane v" QUORVANE_VERSION))) != nullptr; }, 20s));
        tabs_ = find_child_class(main_, WC_TABCONTROLW);
        ASSERT_NE(tabs_, nullptr);
    }
    void TearDown() override {
        if (pi_.hProcess) {
            TerminateProcess(pi_.hProcess, 0);
            WaitForSingleObject(pi_.hProcess, 5000);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
    }

    HWND own_window(const std::wstring& title, const wchar_t* cls = nullptr) {
        struct Find {
            DWORD pid;
            const std::wstring* title;
            const wchar_t* cls;
            HWND found;
        } f{pi_.dwProcessId, &title, cls, nullptr};
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                auto* f = reinterpret_cast<Find*>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                if (pid != f->pid || !IsWindowVisible(h)) return TRUE;
                if (f->cls && class_name(h) != f->cls) return TRUE;
                if (!f->title->empty() && window_text(h) != *f->title) return TRUE;
                f->found = h;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&f));
        return f.found;
    }
    static HWND find_child_class(HWND parent, const wchar_t* cls) {
        for (HWND h : descendants(parent))
            if (_wcsicmp(class_name(h).c_str(), cls) == 0) return h;
        return nullptr;
    }

    // The tab lays itself out 100 ms later; its save button appears then.
    HWND select_tab(int index, const std::wstring& save_caption) {
        SendMessageW(tabs_, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
        HWND save = nullptr;
        wait_for([&] { return (save = find_child(main_, L"Button", save_caption)) != nullptr; }, 10s);
        return save;
    }

    // The page that holds a tab's save button: the button bar's parent.
    HWND page_of(HWND button) { return GetParent(GetParent(button)); }

    // A click where a user would open a tab's first section: on its triangle,
    // near the top left of the page (the header's labels are drawn by the
    // header window, which takes their clicks).
    void click_first_section(HWND page) {
        POINT at{8, 20};
        ClientToScreen(page, &at);
        HWND h = page;
        for (;;) {
            POINT in = at;
            ScreenToClient(h, &in);
            HWND child = ChildWindowFromPointEx(h, in, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
            if (!child || child == h) break;
            h = child;
        }
        POINT in = at;
        ScreenToClient(h, &in);
        PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
        PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(in.x, in.y));
    }

    std::vector<std::string> entry_texts(HWND page) {
        std::vector<std::string> out;
        for (HWND h : descendants(page))
            if (_wcsicmp(class_name(h).c_str(), L"Edit") == 0 && IsWindowVisible(h))
                out.push_back(platform::to_utf8(window_text(h)));
        return out;
    }

    // Presses the save button and returns the text of the box that answers.
    std::string save_and_read_answer(HWND button) {
        PostMessageW(button, BM_CLICK, 0, 0);
        HWND box = nullptr;
        EXPECT_TRUE(wait_for([&] { return (box = own_window(L"提示", L"#32770")) != nullptr; }, 10s));
        if (!box) return {};
        const std::string text = platform::to_utf8(window_text(GetDlgItem(box, 0xFFFF)));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        wait_for([&] { return !IsWindow(box); }, 5s);
        return text;
    }

    std::wstring dir_;
    PROCESS_INFORMATION pi_{};
    HWND main_ = nullptr;
    HWND tabs_ = nullptr;
};

// The read-me as the zip holds it: one text, with one byte-order mark at its
// start, CR LF line breaks, and nothing left of a merge.
TEST(ReadMe, IsOneCurrentTextWithOneByteOrderMarkAndCrLf) {
    const std::wstring dir = package_dir();
    ASSERT_FALSE(dir.empty()) << "QUORVANE_PACKAGE_DIR is not set";
    const std::string text = file_bytes(dir + L"\\使用说明.txt");
    ASSERT_FALSE(text.empty());
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(text.rfind(bom, 0), 0u) << "a byte-order mark first";
    std::size_t marks = 0;
    for (std::size_t at = text.find(bom); at != std::string::npos; at = text.find(bom, at + 1)) ++marks;
    EXPECT_EQ(marks, 1u);
    std::size_t line_start = 0;
    int line = 1;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') continue;
        if (i < text.size()) EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line " << line << " ends without CR LF";
        std::string l = text.substr(line_start, i - line_start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        for (const char* marker : {"<<<<<<<", "=======", ">>>>>>>"})
            EXPECT_FALSE(l.rfind(marker, 0) == 0 && (l.size() == 7 || l[7] == ' ')) << "merge marker on line " << line;
        line_start = i + 1;
        ++line;
    }
    // The Chinese comma works as well: no advice to use English ones only.
    EXPECT_EQ(text.find("英文逗号"), std::string::npos);
}

const std::wstring kServerConfig =
    L"\\steamcmd\\steamapps\\common\\ARK Survival Ascended Dedicated Server\\ShooterGame\\Saved\\Config\\WindowsServer\\";

TEST_F(Package, GameTabShowsStarterValuesAndSavingMirrorsEveryKey) {
    HWND save = select_tab(1, L"保存游戏配置(&S)");
    ASSERT_NE(save, nullptr);
    HWND page = page_of(save);
    click_first_section(page);  // "经验倍率"
    // The section makes its rows' windows when it is first expanded.
    wait_for([&] { return entry_texts(page).size() >= 12; }, 10s);
    const auto entries = entry_texts(page);
    ASSERT_EQ(entries.size(), 12u);  // the twelve numeric rows of the first section
    for (const auto& e : entries) EXPECT_EQ(e, "1");

    EXPECT_EQ(save_and_read_answer(save), "游戏配置已保存！\n更新了 108 个配置项");
    const std::string working = file_bytes(dir_ + L"\\utils\\Game.ini");
    EXPECT_FALSE(working.empty());
    EXPECT_EQ(file_bytes(dir_ + kServerConfig + L"Game.ini"), working);
}

TEST_F(Package, UserSettingsTabShowsStarterValuesAndSavingMirrorsEveryKey) {
    HWND save = select_tab(2, L"保存用户设置(&S)");
    ASSERT_NE(save, nullptr);
    HWND page = page_of(save);
    click_first_section(page);  // "基础服务器设置"
    wait_for([&] { return entry_texts(page).size() >= 10; }, 10s);
    const std::vector<std::string> expected = {"0.2", "15", "600", "5000", "5000", "604800", "10500", "70", "3600", "15"};
    EXPECT_EQ(entry_texts(page), expected);

    EXPECT_EQ(save_and_read_answer(save), "用户设置已保存！\n更新了 83 个配置项");
    const std::string working = file_bytes(dir_ + L"\\utils\\GameUserSettings.ini");
    EXPECT_FALSE(working.empty());
    EXPECT_EQ(file_bytes(dir_ + kServerConfig + L"GameUserSettings.ini"), working);
}

}  // namespace
