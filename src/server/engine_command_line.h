// The dedicated server's command line as the game's engine reads it, from the
// raw text the process was given (GetCommandLineW), not from the C runtime's
// argv. The engine skips the executable, takes the next token as the map
// parameter and splits it at "?", and finds switches by their name in the rest
// of the line. The tool reads a server it takes over with it, and the server
// stand-in of the tests reads its own command line with it, so the two agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct EngineOption {
    std::string key;
    std::string value;  // one pair of surrounding quotes removed
    bool bare = false;  // "listen": a key without "="
};

struct EngineCommandLine {
    std::string map;                     // the first piece of the map parameter
    std::vector<EngineOption> options;   // the other pieces, in order
    std::string rest;                    // the line after the map parameter

    // The first option of that key, letter case ignored; none when absent.
    std::optional<std::string> option(std::string_view key) const;
    // What follows "-Name=" outside quotes (letter case ignored) up to the
    // next blank, or between quotes when it begins with one; none when the
    // rest holds no "-Name=".
    std::optional<std::string> switch_value(std::string_view name) const;
    // "-Name" as a whole token outside quotes, letter case ignored.
    bool has_flag(std::string_view name) const;
};

EngineCommandLine read_engine_command_line(std::string_view raw);

// A switch as the engine found it: "-Name=value", or a flag "-Name".
struct EngineSwitch {
    std::string name;   // as written, without the "-"
    std::string value;  // switch_value(name) for a switch with "="
    bool flag = false;
};

// Every switch of the rest of the line, each name once (the first spelling),
// with the value the engine finds for that name. For the record of what a
// server understood; the engine itself only ever looks names up.
std::vector<EngineSwitch> engine_switches(const EngineCommandLine& line);

// Letter case ignored for ASCII letters only, as for the engine's names.
bool same_name(std::string_view a, std::string_view b);

}  // namespace server
