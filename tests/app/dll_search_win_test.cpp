// quorvane.exe unpacked into a folder that also holds DLLs named like system
// DLLs (a Downloads folder): it must come up, and stay, with the system's own.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../helpers/test_support.h"

namespace {

using namespace quorvane_test;
using namespace std::chrono_literals;

std::wstring lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

std::wstring file_name(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A top-level window of the process, shown, with this class (any, when empty).
HWND window_of(DWORD pid, const std::wstring& cls = {}) {
    struct Search {
        DWORD pid;
        const std::wstring* cls;
        HWND found;
    } s{pid, &cls, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner != s->pid || !IsWindowVisible(h)) return TRUE;
            wchar_t name[64] = {};
            GetClassNameW(h, name, 64);
            if (!s->cls->empty() && *s->cls != name) return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A button of the window by its caption.
HWND button(HWND top, const std::wstring& caption) {
    struct Search {
        const std::wstring* caption;
        HWND found;
    } s{&caption, nullptr};
    EnumChildWindows(
        top,
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t cls[32] = {}, text[64] = {};
            GetClassNameW(h, cls, 32);
            GetWindowTextW(h, text, 64);
            if (lstrcmpiW(cls, L"Button") != 0 || *s->caption != text) return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Full paths of the modules loaded in the process, in lower case.
std::vector<std::wstring> module_paths(HANDLE process) {
    std::vector<HMODULE> modules(1024);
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

// The KnownDLLs: Windows maps these, and the DLLs they import, from its own
// copies whatever the search order. The system's list, or (Wine keeps none)
// that of Windows 10 and 11, as scripts/import-check.sh holds it.
std::set<std::wstring> known_dlls() {
    std::set<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[256], data[256];
            DWORD name_size = 256, data_size = sizeof data, type = 0;
            if (RegEnumValueW(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data),
                              &data_size) != ERROR_SUCCESS)
                break;
            if (type == REG_SZ) names.insert(lower(std::wstring(data, wcsnlen(data, data_size / sizeof(wchar_t)))));
        }
        RegCloseKey(key);
    }
    if (names.empty()) {
        for (const wchar_t* n : {L"advapi32", L"clbcatq", L"combase", L"comdlg32", L"coml2", L"difxapi", L"gdi32",
                                 L"gdiplus", L"imagehlp", L"imm32", L"kernel32", L"msctf", L"msvcrt", L"normaliz",
                                 L"nsi", L"ole32", L"oleaut32", L"psapi", L"rpcrt4", L"sechost", L"setupapi",
                                 L"shcore", L"shell32", L"shlwapi", L"user32", L"wldap32", L"ws2_32"})
            names.insert(std::wstring(n) + L".dll");
    }
    names.insert(L"ntdll.dll");
    return names;
}

// The DLLs a module names in its import table, in lower case.
std::vector<std::wstring> imports_of(const std::wstring& path) {
    HMODULE m = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m) return {};
    const auto* base =
        reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(m) & ~static_cast<ULONG_PTR>(3));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::wstring> out;
    if (dir.VirtualAddress && dir.Size) {
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d)
            out.push_back(lower(w(reinterpret_cast<const char*>(base + d->Name))));
    }
    FreeLibrary(m);
    return out;
}

// What the loader takes from the system before the tool's first line runs:
// the exe's static imports (KnownDLLs only, scripts/import-check.sh) and,
// with them, every DLL they import in turn.
std::set<std::wstring> loaded_with_the_exe(const std::wstring& exe) {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring dir = std::wstring(system, n) + L"\\";
    std::set<std::wstring> seen = known_dlls();
    std::vector<std::wstring> todo(seen.begin(), seen.end());
    for (const auto& i : imports_of(exe)) todo.push_back(i);
    while (!todo.empty()) {
        const std::wstring name = todo.back();
        todo.pop_back();
        seen.insert(name);
        for (const auto& i : imports_of(dir + name))
            if (!seen.count(i)) todo.push_back(i);
    }
    return seen;
}

// Wine's per-program load order: the DLLs beside the exe first, as Windows
// would take them from the exe's folder without a limited search.
class NativeFirst {
public:
    explicit NativeFirst(const std::vector<std::wstring>& names) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\quorvane.exe\\DllOverrides", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS)
            return;
        for (const auto& dll : names) {
            const std::wstring name = dll.substr(0, dll.size() - 4);  // without ".dll"
            const wchar_t value[] = L"native,builtin";
            RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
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

// The tool in a folder of its own, as unzipped.
class Unzipped {
public:
    Unzipped() {
        exe_ = dir_ / "quorvane.exe";
        installed_ = install_helper("..\\bin\\quorvane.exe", exe_);
        // An application folder of its own, so the tool comes up as from the zip.
        make_dirs(w(dir_ / "utils"));
        HANDLE h = CreateFileW(w(dir_ / "utils\\config.json").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            installed_ = false;
            return;
        }
        DWORD wrote = 0;
        WriteFile(h, "{}", 2, &wrote, nullptr);
        CloseHandle(h);
    }
    bool installed() const { return installed_; }
    std::string folder() const { return dir_.path(); }
    const std::string& exe() const { return exe_; }

    struct Run {
        bool up = false;           // its window came up
        bool dialog = false;       // and the help dialog opened
        std::vector<std::wstring> modules;
    };
    // Starts it, waits for its window, opens the help dialog ("?") and lists
    // what the process then holds, and ends it.
    Run run() const {
        Run r;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring cmd = L"\"" + w(exe_) + L"\"";
        if (!CreateProcessW(w(exe_).c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, w(dir_.path()).c_str(),
                            &si, &pi))
            return r;
        CloseHandle(pi.hThread);
        const auto alive = [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; };
        const auto wait_for = [&](auto found) {
            const auto end = std::chrono::steady_clock::now() + 60s;
            while (!found() && alive() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
            return found();
        };
        HWND top = nullptr;
        r.up = wait_for([&] { return (top = window_of(pi.dwProcessId)) != nullptr; });
        HWND help = nullptr;
        if (r.up) wait_for([&] { return (help = button(top, L"证书说明")) != nullptr; });
        // Posted: a sent click would wait for the dialog to close.
        if (help && PostMessageW(help, BM_CLICK, 0, 0))
            r.dialog = wait_for([&] { return window_of(pi.dwProcessId, L"#32770") != nullptr; });
        r.modules = module_paths(pi.hProcess);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        return r;
    }

private:
    TempDir dir_;
    std::string exe_;
    bool installed_ = false;
};

TEST(DllSearch, NoDllBesideTheExeIsLoadedWhateverTheSystemNameItHasEvenAfterADialog) {
    if (!running_under_wine()) GTEST_SKIP() << "the native-first load order is Wine's";
    TempDir records;
    ScopedEnv record_env("QUORVANE_RECORD_DIR", records.path());
    Unzipped tool;
    ASSERT_TRUE(tool.installed());

    // What the tool loads once its window has been used, beyond what comes
    // with the exe: each of those names is then planted beside it, with
    // version.dll (which a dialog once loaded from beside the exe).
    const Unzipped::Run first = tool.run();
    ASSERT_TRUE(first.up) << "the tool did not come up";
    ASSERT_TRUE(first.dialog) << "the help dialog did not open";
    const auto at_start = loaded_with_the_exe(w(tool.exe()));
    // The delay-loaded ones too, whether this run needed them or not.
    std::set<std::wstring> names{L"version.dll", L"comctl32.dll", L"uxtheme.dll", L"dwmapi.dll", L"bcrypt.dll"};
    for (const auto& m : first.modules) {
        const std::wstring name = file_name(m);
        // Wine's display and sound drivers have no Windows counterpart.
        if (m == lower(w(tool.exe())) || at_start.count(name) || name.ends_with(L".drv")) continue;
        names.insert(name);
    }
    std::string list;
    for (const auto& n : names) list += " " + u(n);
    std::cout << "planted:" << list << "\n";
    const std::vector<std::wstring> planted(names.begin(), names.end());
    for (const auto& name : planted) ASSERT_TRUE(install_helper("stub_dll.dll", tool.folder() + "\\" + u(name)));
    std::vector<std::wstring> after_start;
    for (const auto& n : planted)
        if (!at_start.count(n)) after_start.push_back(n);
    NativeFirst order(after_start);
    ASSERT_TRUE(order.active());

    const Unzipped::Run second = tool.run();
    EXPECT_TRUE(second.up) << "the tool did not come up";
    EXPECT_TRUE(second.dialog) << "the help dialog did not open";
    std::string loaded;
    for (const auto& r : read_records(records.path(), "stub_dll"))
        for (const auto& a : r.argv) loaded += " " + a;
    EXPECT_EQ(loaded, "") << "planted DLLs were loaded";
    // Wine maps its own copy of a DLL that comes with the exe under the name
    // of the file it found first, so only the later ones are known by path.
    const std::wstring own_folder = lower(w(tool.folder())) + L"\\";
    for (const auto& m : second.modules) {
        if (m != lower(w(tool.exe())) && !at_start.count(file_name(m))) {
            EXPECT_NE(m.rfind(own_folder, 0), 0u) << u(m);
        }
    }
    // comctl32 (and with it, under Wine, uxtheme) was loaded: from the system.
    EXPECT_TRUE(std::any_of(second.modules.begin(), second.modules.end(), [](const std::wstring& m) {
        return m.size() > 13 && m.compare(m.size() - 13, 13, L"\\comctl32.dll") == 0;
    }));
}

}  // namespace
