// quorvane.exe unpacked into a folder that also holds DLLs named like system
// DLLs (a Downloads folder): it must come up with the system's own.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../helpers/test_support.h"

namespace {

using namespace quorvane_test;

// The delay-loaded ones; the others the exe names are KnownDLLs.
const wchar_t* const planted[] = {L"uxtheme", L"comctl32", L"dwmapi", L"bcrypt"};

bool has_visible_window(DWORD pid) {
    struct Search {
        DWORD pid;
        bool found;
    } s{pid, false};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == s->pid && IsWindowVisible(h)) s->found = true;
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

std::wstring lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

// Full paths of the modules loaded in the process, in lower case.
std::vector<std::wstring> module_paths(HANDLE process) {
    std::vector<HMODULE> modules(512);
    DWORD bytes = 0;
    if (!EnumProcessModules(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                            &bytes))
        return {};
    modules.resize(std::min<std::size_t>(modules.size(), bytes / sizeof(HMODULE)));
    std::vector<std::wstring> out;
    for (HMODULE m : modules) {
        std::wstring path(32768, L'\0');
        path.resize(GetModuleFileNameExW(process, m, path.data(), static_cast<DWORD>(path.size())));
        out.push_back(lower(path));
    }
    return out;
}

// Wine's per-program load order: the DLLs beside the exe first, as Windows
// would take them from the exe's folder without a limited search.
class NativeFirst {
public:
    NativeFirst() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\quorvane.exe\\DllOverrides", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS)
            return;
        for (const wchar_t* name : planted) {
            const wchar_t value[] = L"native,builtin";
            RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
        }
    }
    ~NativeFirst() {
        if (key_) RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\quorvane.exe");
    }
    NativeFirst(const NativeFirst&) = delete;
    NativeFirst& operator=(const NativeFirst&) = delete;
    bool active() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

TEST(DllSearch, DllsWithSystemNamesBesideTheExeAreNeverLoaded) {
    if (!running_under_wine()) GTEST_SKIP() << "the native-first load order is Wine's";
    TempDir dir, records;
    ScopedEnv record_env("QUORVANE_RECORD_DIR", records.path());
    const std::string exe = dir / "quorvane.exe";
    ASSERT_TRUE(install_helper("..\\bin\\quorvane.exe", exe));
    for (const wchar_t* name : planted)
        ASSERT_TRUE(install_helper("stub_dll.dll", dir / (u(name) + ".dll")));
    // An application folder of its own, so the tool comes up as from the zip.
    make_dirs(w(dir / "utils"));
    {
        HANDLE h = CreateFileW(w(dir / "utils\\config.json").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD wrote = 0;
        WriteFile(h, "{}", 2, &wrote, nullptr);
        CloseHandle(h);
    }
    NativeFirst order;
    ASSERT_TRUE(order.active());

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + w(exe) + L"\"";
    ASSERT_TRUE(CreateProcessW(w(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               w(dir.path()).c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool up = false;
    while (!(up = has_visible_window(pi.dwProcessId)) && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto modules = module_paths(pi.hProcess);
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hProcess);

    EXPECT_TRUE(up) << "the tool did not come up";
    EXPECT_TRUE(read_records(records.path(), "stub_dll").empty()) << "a planted DLL was loaded";
    const std::wstring own_folder = lower(w(dir.path())) + L"\\";
    for (const auto& m : modules) {
        if (m != lower(w(exe))) {
            EXPECT_NE(m.rfind(own_folder, 0), 0u) << u(m);
        }
    }
    // comctl32 (and with it, under Wine, uxtheme) was loaded: from the system.
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [](const std::wstring& m) {
        return m.size() > 13 && m.compare(m.size() - 13, 13, L"\\comctl32.dll") == 0;
    }));
}

}  // namespace
