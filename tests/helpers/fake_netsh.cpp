// Stand-in for the system's netsh, for "advfirewall firewall show rule" and
// "add rule" only. Records its argv. Keeps the rules it holds in
// QUORVANE_RECORD_DIR\netsh-rules.txt, one name a line (a test writes a name
// there for a rule that exists already). show rule name=X answers like the
// real one: the rule and exit code 0, or "No rules match the specified
// criteria." and 1. add rule name=X answers by QUORVANE_NETSH_ADD: empty or
// "ok" adds the name and says "Ok." with 0; "denied" says what netsh says
// without administrator rights and ends with 1; "unsaved" says "Ok." with 0
// and keeps nothing. Output is written in the OEM code page with CR LF, as a
// console program writes into a pipe. Anything else: "The following command
// was not found" and 1.
#include "helper_common.h"

#include <string>

namespace {

void say(const std::wstring& text) {
    std::wstring crlf;
    for (wchar_t c : text) {
        if (c == L'\n') crlf += L'\r';
        crlf += c;
    }
    const int n = WideCharToMultiByte(CP_OEMCP, 0, crlf.data(), static_cast<int>(crlf.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, crlf.data(), static_cast<int>(crlf.size()), bytes.data(), n, nullptr, nullptr);
    DWORD wrote = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
}

std::wstring rules_path() { return helper::env(L"QUORVANE_RECORD_DIR") + L"\\netsh-rules.txt"; }

std::string rules() {
    std::string bytes;
    HANDLE h = CreateFileW(rules_path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    return bytes;
}

bool holds(const std::string& name) {
    const std::string all = "\n" + rules();
    return all.find("\n" + name + "\n") != std::string::npos;
}

void keep(const std::string& name) {
    HANDLE h = CreateFileW(rules_path().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string line = name + "\n";
    DWORD wrote = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    CloseHandle(h);
}

// The value of tag=value among the arguments, letter case of the tag ignored.
std::wstring value_of(int argc, wchar_t** argv, const std::wstring& tag) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a.size() > tag.size() && a[tag.size()] == L'=' && _wcsnicmp(a.c_str(), tag.c_str(), tag.size()) == 0)
            return a.substr(tag.size() + 1);
    }
    return {};
}

bool command_is(int argc, wchar_t** argv, const wchar_t* verb) {
    return argc >= 6 && _wcsicmp(argv[1], L"advfirewall") == 0 && _wcsicmp(argv[2], L"firewall") == 0 &&
           _wcsicmp(argv[3], verb) == 0 && _wcsicmp(argv[4], L"rule") == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    helper::write_record(L"netsh", argc, argv);
    const std::string name = helper::utf8(value_of(argc, argv, L"name"));
    if (command_is(argc, argv, L"show")) {
        if (!name.empty() && holds(name)) {
            say(L"\nRule Name:                            " + value_of(argc, argv, L"name") +
                L"\n----------------------------------------------------------------------\n"
                L"Enabled:                              Yes\nDirection:                            In\n"
                L"Action:                               Allow\n\nOk.\n\n");
            return 0;
        }
        say(L"No rules match the specified criteria.\n");
        return 1;
    }
    if (command_is(argc, argv, L"add") && !name.empty()) {
        const std::wstring mode = helper::env(L"QUORVANE_NETSH_ADD");
        if (mode == L"denied") {
            say(L"The requested operation requires elevation (Run as administrator).\n\n");
            return 1;
        }
        if (mode != L"unsaved") keep(name);
        say(L"Ok.\n\n");
        return 0;
    }
    say(L"The following command was not found: advfirewall.\n");
    return 1;
}
