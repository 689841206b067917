/*
 * Turns the exception being handled into a text, an Error or one log line, which goes to a single
 * replaceable sink shared by the whole program.
 */
#include "platform/caught.h"

#include <exception>
#include <utility>

namespace platform {
namespace {
CaughtSink& sink() {
    static CaughtSink s;
    return s;
}
}  // namespace

std::string caught_text() {
    try {
        // Rethrows the current exception to learn its type; with none being handled, this ends the
        // program.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "未知错误";
    }
}

Error caught_error() { return Error{0, caught_text(), false}; }

std::string caught_line(std::string_view doing, std::string_view text) {
    std::string line(doing);
    // "重新读取 Game.ini 时出错", "保存配置时出错".
    const unsigned char last = line.empty() ? ' ' : static_cast<unsigned char>(line.back());
    // Only an ASCII ending gets a space: "Game.ini" does, "保存配置" ends in a byte above 0x7F and
    // does not.
    if (last < 0x80 && last != ' ') line += ' ';
    line += "时出错：";
    line += text;
    return line;
}

void log_caught(std::string_view doing) {
    // Called inside a handler: nothing may escape from here.
    try {
        const std::string line = caught_line(doing, caught_text());
        if (auto& s = sink()) s(line);
    } catch (...) {
    }
}

CaughtSink set_caught_sink(CaughtSink s) { return std::exchange(sink(), std::move(s)); }

}  // namespace platform
