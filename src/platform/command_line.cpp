#include "platform/command_line.h"

namespace platform {
namespace {

bool needs_quotes(const std::string& arg) {
    return arg.empty() || arg.find_first_of(" \t") != std::string::npos;
}

void append_argument(std::string& out, const std::string& arg) {
    const bool quoted = needs_quotes(arg);
    if (quoted) out += '"';
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // The backslashes before a quote escape each other, then one more
            // escapes the quote itself.
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    // Before the closing quote they would escape it, so they are doubled;
    // without one they stand for themselves.
    out.append(quoted ? backslashes * 2 : backslashes, '\\');
    if (quoted) out += '"';
}

}  // namespace

std::string build_command_line(const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ' ';
        append_argument(out, args[i]);
    }
    return out;
}

}  // namespace platform
