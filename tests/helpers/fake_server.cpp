// Stand-in for the dedicated server. It reads its raw command line as the
// game's engine does (server/engine_command_line.h, never argv) and writes
// what it understood to QUORVANE_RECORD_DIR\understood-<pid>.rec: NUL-ended
// triples kind, name, value, kind one of "map", "option", "bare" (an option
// without "="), "switch" and "flag". Then it records how it was started (once
// its console listens), and runs until ended, for QUORVANE_SERVER_LIFETIME_MS or until the named event
// QUORVANE_SERVER_END_EVENT is set, and exits with
// QUORVANE_SERVER_EXIT_CODE. With the option RCONEnabled=True and an admin
// password, as it understood them, it serves a remote console on 127.0.0.1 at
// RCONPort, for exactly that ServerAdminPassword.
// QUORVANE_SERVER_RCON picks how the console behaves:
//   (empty)         answers SaveWorld, ListPlayers and DoExit (then exits)
//   refuse          never listens
//   wrong_password  refuses every password
//   silent          takes the connection and never answers
//   hang_up         closes the connection on the first packet, unanswered
//   garbage         answers the login with bytes that are no packet
//   no_save         logs in, never answers SaveWorld
//   no_exit         answers DoExit but goes on running
//   save_fails      answers SaveWorld with "Failed to save world: disk full"
// QUORVANE_SERVER_PLAYERS is the number of players ListPlayers names, unless
// QUORVANE_SERVER_PLAYER_FILE names the players (see players_answer). Every
// command received is appended to QUORVANE_RECORD_DIR\console-<pid>.log.
// With QUORVANE_SERVER_WRITES_ON_EXIT it writes that text (UTF-8) over its
// GameUserSettings.ini when it exits by itself, as the real server may when
// it shuts down.
// With QUORVANE_SERVER_LOG it writes ShooterGame.log in its Saved\Logs as the
// engine does (see start_own_log): "replace" moves an earlier log aside first,
// "truncate" writes over it. The ready line follows once the named event
// QUORVANE_SERVER_READY_EVENT is set, or never without one.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "helper_common.h"
#include "rcon_wire.h"
#include "server/engine_command_line.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring mode;
std::string password;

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

using helper::packet;
using helper::read_packet;

void send_all(SOCKET s, const std::string& bytes) { send(s, bytes.data(), static_cast<int>(bytes.size()), 0); }

void note(const std::string& command) { helper::note_line(L"console", command); }

// The players' side of the console, when QUORVANE_SERVER_PLAYER_FILE names a
// UTF-8 file of who is online, one player a line: the name, a tab, the id. The
// file is read at each ListPlayers, so a test changes who is online by
// replacing it. ListPlayers answers "N. Name, Id" lines counted from 0 (or "No
// Players Connected"); KickPlayer and BanPlayer take the player off the list
// and answer with the name, or say that no such player is online; ServerChat
// answers as a command with nothing to say. With QUORVANE_SERVER_NON_ASCII
// set to question_marks, each character outside basic Latin in an answer
// comes out as '?', as the console has been seen to send it.
std::mutex players_lock;
std::set<std::string> players_gone;  // ids kicked or banned

struct OnlinePlayer {
    std::string name, id;
};

std::vector<OnlinePlayer> players_online() {
    std::vector<OnlinePlayer> players;
    HANDLE h = CreateFileW(helper::env(L"QUORVANE_SERVER_PLAYER_FILE").c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return players;
    std::string bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    std::lock_guard lock(players_lock);
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        OnlinePlayer p{line.substr(0, tab), line.substr(tab + 1)};
        if (!players_gone.count(p.id)) players.push_back(std::move(p));
    }
    return players;
}

std::string as_the_console_sends(std::string text) {
    if (helper::env(L"QUORVANE_SERVER_NON_ASCII") != L"question_marks") return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) out += text[i];
        // One '?' for each character: at its lead byte, none for what follows it.
        else if ((c & 0xC0) != 0x80) out += '?';
    }
    return out;
}

bool players_answer(const std::string& command, std::string& answer) {
    if (helper::env(L"QUORVANE_SERVER_PLAYER_FILE").empty()) return false;
    const std::size_t blank = command.find(' ');
    const std::string word = command.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : command.substr(blank + 1);
    if (server::same_name(word, "ListPlayers")) {
        const auto players = players_online();
        for (std::size_t i = 0; i < players.size(); ++i)
            answer += std::to_string(i) + ". " + players[i].name + ", " + players[i].id + "\n";
        if (players.empty()) answer = "No Players Connected";
    } else if (server::same_name(word, "KickPlayer") || server::same_name(word, "BanPlayer")) {
        const bool ban = server::same_name(word, "BanPlayer");
        answer = "No player online with the id " + rest;
        for (const auto& p : players_online()) {
            if (p.id != rest) continue;
            std::lock_guard lock(players_lock);
            players_gone.insert(p.id);
            answer = p.name + (ban ? " was banned" : " was kicked");
        }
    } else if (server::same_name(word, "ServerChat")) {
        answer = "Server received, But no response!!";
    } else {
        return false;
    }
    answer = as_the_console_sends(answer);
    return true;
}

void serve(SOCKET s) {
    std::int32_t id = 0, type = 0;
    std::string body;
    bool logged_in = false;
    while (read_packet(s, id, type, body)) {
        if (mode == L"silent") continue;
        if (mode == L"hang_up") break;
        if (type == 3) {
            if (mode == L"garbage") {
                send_all(s, "HTTP/1.1 400 Bad Request\r\n\r\n");
                continue;
            }
            logged_in = mode != L"wrong_password" && body == password;
            // As the game's server: an empty value first, then the answer.
            send_all(s, packet(id, 0, ""));
            send_all(s, packet(logged_in ? id : -1, 2, ""));
            continue;
        }
        if (!logged_in) break;
        note(body);
        if (std::string answer; players_answer(body, answer)) {
            send_all(s, packet(id, 0, answer));
        } else if (body == "SaveWorld") {
            if (mode == L"no_save") continue;
            send_all(s, packet(id, 0, mode == L"save_fails" ? "Failed to save world: disk full" : "World Saved"));
        } else if (body == "ListPlayers") {
            const long n = helper::env_number(L"QUORVANE_SERVER_PLAYERS", 0);
            std::string list;
            for (long i = 0; i < n; ++i) list += std::to_string(i) + ". Player" + std::to_string(i) + ", 0002" + std::to_string(1000 + i) + "\n";
            send_all(s, packet(id, 0, n == 0 ? "No Players Connected" : list));
        } else if (body == "DoExit") {
            send_all(s, packet(id, 0, "Exiting..."));
            if (mode != L"no_exit") {
                Sleep(300);
                write_on_exit();
                ExitProcess(0);
            }
        } else {
            send_all(s, packet(id, 0, "Server received, But no response!!"));
        }
    }
    closesocket(s);
}

void listen_on(unsigned short port) {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(l, 8) != 0) return;
    // Wine 8 names a listening socket's owner (GetExtendedTcpTable) only once
    // the program has used the socket itself; Windows always does.
    u_long pending = 0;
    ioctlsocket(l, FIONREAD, &pending);
    std::thread([l] {
        for (;;) {
            SOCKET s = accept(l, nullptr, nullptr);
            if (s == INVALID_SOCKET) return;
            std::thread(serve, s).detach();
        }
    }).detach();
}

// What it understood, written beside and renamed like the record.
void write_understood(const server::EngineCommandLine& line) {
    const std::wstring dir = helper::env(L"QUORVANE_RECORD_DIR");
    if (dir.empty()) return;
    std::string bytes;
    auto field = [&bytes](std::string_view kind, std::string_view name, std::string_view value) {
        for (const std::string_view f : {kind, name, value}) {
            bytes += f;
            bytes += '\0';
        }
    };
    field("map", "", line.map);
    for (const auto& o : line.options) field(o.bare ? "bare" : "option", o.key, o.value);
    for (const auto& s : server::engine_switches(line)) field(s.flag ? "flag" : "switch", s.name, s.value);
    const std::wstring name = dir + L"\\understood-" + std::to_wstring(GetCurrentProcessId());
    HANDLE h = CreateFileW((name + L".part").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    CloseHandle(h);
    MoveFileExW((name + L".part").c_str(), (name + L".rec").c_str(), MOVEFILE_REPLACE_EXISTING);
}

// A port as the server would take it: digits only, 1 to 65535; 0 otherwise.
unsigned short port_number(const std::string& text) {
    unsigned long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || n > 65535) return 0;
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    return n <= 65535 ? static_cast<unsigned short>(n) : 0;
}

// Runs until ended, for the lifetime, or until the test sets the end event:
// its moment to exit by itself.
void live() {
    const std::wstring name = helper::env(L"QUORVANE_SERVER_END_EVENT");
    if (name.empty()) return helper::live(L"QUORVANE_SERVER_LIFETIME_MS");
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    const long ms = helper::env_number(L"QUORVANE_SERVER_LIFETIME_MS", -1);
    WaitForSingleObject(end, ms < 0 ? INFINITE : static_cast<DWORD>(ms));
    CloseHandle(end);
}

// ShooterGame.log: the engine moves an earlier log aside and writes a new one,
// its lines stamped and shared for reading only. First a few lines of
// start-up; the ready line once the test sets the event.
HANDLE own_log = INVALID_HANDLE_VALUE;

std::wstring own_log_path() {
    std::wstring exe(32768, L'\0');
    exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    for (int i = 0; i < 3; ++i) exe.resize(exe.find_last_of(L'\\'));
    return exe + L"\\Saved\\Logs\\ShooterGame.log";
}

void log_line(const std::string& text) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d.%02d.%02d-%02d.%02d.%02d:%03d][  0]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
              t.wSecond, t.wMilliseconds);
    const std::string line = stamp + text + "\r\n";
    DWORD wrote = 0;
    WriteFile(own_log, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
}

void start_own_log() {
    const std::wstring how = helper::env(L"QUORVANE_SERVER_LOG");
    if (how.empty()) return;
    const std::wstring path = own_log_path();
    const std::wstring logs = path.substr(0, path.find_last_of(L'\\'));
    CreateDirectoryW(logs.substr(0, logs.find_last_of(L'\\')).c_str(), nullptr);
    CreateDirectoryW(logs.c_str(), nullptr);
    if (how == L"replace") {
        const std::wstring aside = path.substr(0, path.size() - 4) + L"-backup-" +
                                   std::to_wstring(GetCurrentProcessId()) + L".log";
        MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    own_log = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (own_log == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(own_log, "\xEF\xBB\xBF", 3, &wrote, nullptr);
    log_line("Log file open, " + helper::utf8(path));
    log_line("LogInit: Command Line: " + helper::utf8(GetCommandLineW()));
    log_line("LogMemory: Process Physical Memory: 512.00 MB used");
    const std::wstring event = helper::env(L"QUORVANE_SERVER_READY_EVENT");
    if (event.empty()) return;
    std::thread([event] {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        WaitForSingleObject(ready, INFINITE);
        log_line("LogWorld: Bringing World /Game/Maps/TheIsland_WP up for play");
        log_line("Server has completed startup and is now advertising for join.");
    }).detach();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const server::EngineCommandLine line = server::read_engine_command_line(helper::utf8(GetCommandLineW()));
    write_understood(line);
    mode = helper::env(L"QUORVANE_SERVER_RCON");
    password = line.option("ServerAdminPassword").value_or("");
    const bool enabled = server::same_name(line.option("RCONEnabled").value_or(""), "True");
    const unsigned short port = port_number(line.option("RCONPort").value_or(""));
    if (enabled && !password.empty() && mode != L"refuse" && port != 0) listen_on(port);
    start_own_log();
    // The record last: once a test sees it, the console listens.
    helper::write_record(L"server", argc, argv);
    live();
    write_on_exit();
    return static_cast<int>(helper::env_number(L"QUORVANE_SERVER_EXIT_CODE", 0));
}
