// Stand-in for SteamCMD: records how it was started, then ends after
// QUORVANE_STEAMCMD_LIFETIME_MS (at once when none is chosen).
// With +app_info_print it prints app information in SteamCMD's shape, whose
// public build is QUORVANE_STEAMCMD_PUBLIC_BUILD; with +app_update it writes
// steamapps\appmanifest_2430930.acf beside itself with that build, as an
// update does.
#include "helper_common.h"

namespace {

const wchar_t* DEFAULT_BUILD = L"16851023";

std::string public_build() {
    const std::wstring b = helper::env(L"QUORVANE_STEAMCMD_PUBLIC_BUILD");
    return helper::utf8(b.empty() ? DEFAULT_BUILD : b);
}

bool has_arg(int argc, wchar_t** argv, const wchar_t* arg) {
    for (int i = 1; i < argc; ++i)
        if (std::wstring(argv[i]) == arg) return true;
    return false;
}

// Exact bytes, so the C runtime's text mode adds no CR.
void write_out(const std::string& s) {
    DWORD wrote = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &wrote, nullptr);
}

void print_app_info() {
    const std::string b = public_build();
    write_out(
        "Redirecting stderr to 'steamcmd\\logs\\stderr.txt'\r\n"
        "Loading Steam API...OK\r\n"
        "Connecting anonymously to Steam Public...OK\r\n"
        "AppID : 2430930, change number : 26617005/0, last change : Thu Dec 17 09:12:44 2026\r\n"
        "\"2430930\"\r\n{\r\n\t\"common\"\r\n\t{\r\n\t\t\"name\"\t\t\"ARK Survival Ascended Dedicated Server\"\r\n\t}\r\n"
        "\t\"depots\"\r\n\t{\r\n\t\t\"branches\"\r\n\t\t{\r\n\t\t\t\"public\"\r\n\t\t\t{\r\n"
        "\t\t\t\t\"buildid\"\t\t\"" + b + "\"\r\n\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n"
        "Unloading Steam API...OK\r\n");
}

void write_manifest() {
    std::wstring dir(32768, L'\0');
    dir.resize(GetModuleFileNameW(nullptr, dir.data(), static_cast<DWORD>(dir.size())));
    dir = dir.substr(0, dir.find_last_of(L'\\')) + L"\\steamapps";
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::string text = "\"AppState\"\r\n{\r\n\t\"appid\"\t\t\"2430930\"\r\n\t\"buildid\"\t\t\"" + public_build() +
                             "\"\r\n}\r\n";
    HANDLE h = CreateFileW((dir + L"\\appmanifest_2430930.acf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(h);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    helper::write_record(L"steamcmd", argc, argv);
    if (has_arg(argc, argv, L"+app_info_print")) print_app_info();
    if (has_arg(argc, argv, L"+app_update")) write_manifest();
    const long ms = helper::env_number(L"QUORVANE_STEAMCMD_LIFETIME_MS", 0);
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
    return static_cast<int>(helper::env_number(L"QUORVANE_STEAMCMD_EXIT_CODE", 0));
}
