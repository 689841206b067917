// A save of Game.ini at 10 MB, working copy and server copy, as the settings
// editor does it (ini::save_game_ini_guarded: the question, the backup, both
// writes), against a floor program of the same file work done with plain
// Win32 calls: both copies read, both backup copies written, the new working
// copy and server copy written and flushed, each replaced through a file
// beside it.
//
//   save_bench.exe --make DIR      the application folder with the pair, and
//                                  DIR\merge.ini with the same keys for
//                                  crudini --merge
//   save_bench.exe DIR TURNS [floor-first]   TURNS turns of one save and
//                                  one floor, which first alternated; prints
//                                  "tool MS" and "floor MS"
//   save_bench.exe --phases DIR TURNS   the save's steps one by one with the
//                                  same functions, each timed
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <variant>
#include <vector>

#include "../bare_window/bench_window.h"
#include "../big_ini.h"
#include "core/paths.h"
#include "ini/catalogue.h"
#include "ini/save.h"
#include "ini/writer.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace {

using bench::now_ms;

// What the Game.ini tab saves: every row of its catalogue.
ini::ConfigDict save_map() {
    ini::ConfigDict d;
    for (const auto& s : ini::GAME_CONFIG_OPTIONS)
        for (const auto& o : s.options) {
            if (std::holds_alternative<bool>(o.default_val))
                d[std::string(o.key)] = std::string(std::get<bool>(o.default_val) ? "True" : "False");
            else
                d[std::string(o.key)] = std::get<double>(o.default_val) + 0.25;
        }
    return d;
}

// The same keys and values as crudini's input, in the section they belong to.
std::string merge_input(const ini::ConfigDict& d) {
    std::string text = "[/Script/ShooterGame.ShooterGameMode]\n";
    for (const auto& [key, value] : d) {
        text += key + "=";
        if (const auto* s = std::get_if<std::string>(&value)) text += *s;
        else if (const auto* n = std::get_if<double>(&value)) text += std::to_string(*n);
        else text += std::get<ini::WholeNumber>(value).digits;
        text += "\n";
    }
    return text;
}

std::wstring wide(const std::string& s) { return platform::to_wide(s); }

// The floor: plain Win32.
bool read_whole(const std::wstring& path, std::string& out) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    out.clear();
    out.reserve(static_cast<std::size_t>(size.QuadPart));
    static char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        out.append(buffer, got);
    }
    CloseHandle(h);
    return true;
}

bool write_replacing(const std::wstring& path, const std::string& bytes, bool flush) {
    const std::wstring temp = path + L".floor.tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    if (flush) FlushFileBuffers(h);
    CloseHandle(h);
    return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0)) != 0;
}

bool floor_save(const core::AppPaths& p, const std::wstring& backup_dir) {
    std::string working, server;
    if (!read_whole(wide(p.GAME_INI_PATH), working) || !read_whole(wide(p.GAME_INI_SERVER_PATH), server)) return false;
    CreateDirectoryW(backup_dir.c_str(), nullptr);
    CreateDirectoryW((backup_dir + L"\\WindowsServer").c_str(), nullptr);
    return write_replacing(backup_dir + L"\\Game.ini", working, false) &&
           write_replacing(backup_dir + L"\\WindowsServer\\Game.ini", server, false) &&
           write_replacing(wide(p.GAME_INI_PATH), working, true) &&
           write_replacing(wide(p.GAME_INI_SERVER_PATH), working, true);
}

// The steps of a save, each with the function the save uses, timed.
void phases(const core::AppPaths& p, const ini::ConfigDict& map, int turns) {
    std::vector<std::pair<const char*, double>> t;
    auto step = [&](const char* name, auto&& f) {
        const double t0 = now_ms();
        f();
        t.emplace_back(name, now_ms() - t0);
    };
    for (int i = 0; i < turns; ++i) {
        t.clear();
        platform::Result<std::string> w = std::string(), s = std::string();
        ini::RewriteResult rewritten;
        step("exists, read working copy", [&] { (void)platform::path_exists(p.GAME_INI_PATH); w = platform::read_file(p.GAME_INI_PATH); });
        step("UTF-8 check", [&] { (void)platform::is_valid_utf8(w.value()); });
        step("rewrite_lines", [&] { rewritten = ini::rewrite_lines(w.value(), map); });
        step("exists, read server copy", [&] { (void)platform::path_exists(p.GAME_INI_SERVER_PATH); s = platform::read_file(p.GAME_INI_SERVER_PATH); });
        step("compare", [&] { (void)(s.value() == w.value()); });
        const std::string folder = core::join_path(core::backups_dir(p), "phases");
        step("backup folders", [&] {
            (void)platform::create_directories(core::backups_dir(p));
            (void)platform::list_folders(core::backups_dir(p));
            (void)platform::create_directories(folder);
            (void)platform::create_directories(core::join_path(folder, "WindowsServer"));
        });
        step("backup writes (not flushed)", [&] {
            (void)platform::write_file_atomic(core::join_path(folder, "Game.ini"), w.value(), platform::Flush::no);
            (void)platform::write_file_atomic(core::join_path(folder, "WindowsServer\\Game.ini"), s.value(), platform::Flush::no);
        });
        step("write working copy (flushed)", [&] { (void)platform::write_file_atomic(p.GAME_INI_PATH, rewritten.text); });
        step("create server folder, write server copy (flushed)", [&] {
            (void)platform::create_directories(core::parent_path(p.GAME_INI_SERVER_PATH));
            (void)platform::write_file_atomic(p.GAME_INI_SERVER_PATH, rewritten.text);
        });
        step("free the buffers", [&] {
            w = std::string();
            s = std::string();
            rewritten = {};
        });
        (void)platform::remove_folder(core::backups_dir(p));
        double total = 0;
        for (const auto& [name, ms] : t) {
            std::printf("%s|%.2f\n", name, ms);
            total += ms;
        }
        std::printf("total|%.2f\n", total);
        std::fflush(stdout);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("save_bench.exe --make DIR | DIR TURNS\n");
        return 2;
    }
    const bool make = std::wcscmp(argv[1], L"--make") == 0;
    const bool steps = std::wcscmp(argv[1], L"--phases") == 0 && argc >= 4;
    const std::string dir = platform::to_utf8(argv[make || steps ? 2 : 1]);
    const core::AppPaths p = core::make_paths(dir);
    const ini::ConfigDict map = save_map();
    if (make) {
        const std::string text = bench::big_ini_text("[/Script/ShooterGame.ShooterGameMode]");
        bool ok = platform::create_directories(core::parent_path(p.GAME_INI_PATH)).ok() &&
                  platform::create_directories(core::parent_path(p.GAME_INI_SERVER_PATH)).ok() &&
                  platform::write_file_atomic(p.GAME_INI_PATH, text).ok() &&
                  platform::write_file_atomic(p.GAME_INI_SERVER_PATH, text).ok() &&
                  platform::write_file_atomic(core::join_path(dir, "merge.ini"), merge_input(map)).ok();
        std::printf("%s %zu bytes\n%s\n%s\n", ok ? "made" : "FAILED to make", text.size(), p.GAME_INI_PATH.c_str(),
                    p.GAME_INI_SERVER_PATH.c_str());
        return ok ? 0 : 1;
    }
    if (steps) {
        phases(p, map, std::max(1, _wtoi(argv[3])));
        return 0;
    }
    const int turns = std::max(1, _wtoi(argv[2]));
    // Whichever runs first in a process pays for its fresh heap and for what
    // the disk still has to do from before: taken in turns.
    const bool floor_first = argc >= 4 && std::wcscmp(argv[3], L"floor-first") == 0;
    const std::string backups = core::backups_dir(p);
    const std::wstring floor_dir = wide(core::join_path(dir, "floor-backup"));
    auto tool = [&]() -> double {
        // Each save makes one backup folder; removed after it, untimed, so
        // that every save finds the same folder.
        const double t0 = now_ms();
        const ini::SaveReport r = ini::save_game_ini_guarded(p, core::Log{}, map, [] { return true; });
        const double t1 = now_ms();
        if (ini::save_count(r.result) <= 0 || !r.result.value().server_copy.ok()) return -1;
        (void)platform::remove_folder(backups);
        return t1 - t0;
    };
    auto floor = [&]() -> double {
        const double t0 = now_ms();
        const bool ok = floor_save(p, floor_dir);
        const double t1 = now_ms();
        if (!ok) return -1;
        (void)platform::remove_folder(platform::to_utf8(floor_dir));
        return t1 - t0;
    };
    for (int i = 0; i < turns; ++i) {
        double t = 0, f = 0;
        if (floor_first != (i % 2 == 1)) {
            f = floor();
            t = f < 0 ? 0 : tool();
        } else {
            t = tool();
            f = t < 0 ? 0 : floor();
        }
        if (t < 0 || f < 0) {
            std::printf(t < 0 ? "the save failed\n" : "the floor failed\n");
            return 1;
        }
        std::printf("tool %.2f\nfloor %.2f\n", t, f);
        std::fflush(stdout);
    }
    return 0;
}
