// Stand-in for the dedicated server: records how it was started, then runs
// until ended or for QUORVANE_SERVER_LIFETIME_MS. With
// QUORVANE_SERVER_WRITES_ON_EXIT it then writes that text (UTF-8) over its
// GameUserSettings.ini, as the real server may when it shuts down.
#include "helper_common.h"

namespace {

// ShooterGame\Saved\Config\WindowsServer\GameUserSettings.ini beside the
// Binaries folder this program sits in.
std::wstring own_game_user_settings() {
    std::wstring exe(32768, L'\0');
    exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    for (int i = 0; i < 3; ++i) exe.resize(exe.find_last_of(L'\\'));
    return exe + L"\\Saved\\Config\\WindowsServer\\GameUserSettings.ini";
}

void write_on_exit() {
    const std::wstring text = helper::env(L"QUORVANE_SERVER_WRITES_ON_EXIT");
    if (text.empty()) return;
    const std::string bytes = helper::utf8(text);
    HANDLE h = CreateFileW(own_game_user_settings().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    CloseHandle(h);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    helper::write_record(L"server", argc, argv);
    helper::live(L"QUORVANE_SERVER_LIFETIME_MS");
    write_on_exit();
    return static_cast<int>(helper::env_number(L"QUORVANE_SERVER_EXIT_CODE", 0));
}
