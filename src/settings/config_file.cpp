#include "settings/config_file.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/text.h"
#include "settings/json_syntax.h"

namespace settings {
namespace {

// The nine members in file order, with their JSON keys.
template <typename Record>
constexpr auto members() {
    using Member = decltype(&Record::map);
    return std::array<std::pair<std::string_view, Member>, 9>{{
        {"map", &Record::map},
        {"session_name", &Record::session_name},
        {"port", &Record::port},
        {"query_port", &Record::query_port},
        {"rcon_port", &Record::rcon_port},
        {"server_password", &Record::server_password},
        {"admin_password", &Record::admin_password},
        {"max_players", &Record::max_players},
        {"mods", &Record::mods},
    }};
}

// Stands in for a number too large for a double, which the reader would
// refuse for the whole document. A text the file could only hold written as
// "\u0000quorvane:overflow", which no one types.
constexpr char OVERFLOW_MARK_TEXT[] = "\0quorvane:overflow";
constexpr std::string_view OVERFLOW_MARK(OVERFLOW_MARK_TEXT, sizeof OVERFLOW_MARK_TEXT - 1);
constexpr std::string_view OVERFLOW_MARK_JSON = "\"\\u0000quorvane:overflow\"";

std::optional<std::string> member_text(const nlohmann::json& value) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        if (text == OVERFLOW_MARK) return std::nullopt;
        return text;
    }
    if (value.is_number()) return value.dump();
    return std::nullopt;
}

// What a value the record cannot keep is, for the user.
std::string_view kind_of(const nlohmann::json& value) {
    if (value.is_string()) return "超出范围的数字";  // only the mark gets here
    if (value.is_array()) return "数组";
    if (value.is_object()) return "对象";
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return "null";
}

// Whether a JSON number beyond double range is too large (not too small):
// the decimal exponent of its first significant digit is above zero.
bool too_large(std::string_view number) {
    if (number.starts_with('-')) number.remove_prefix(1);
    const auto e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        const bool negative = digits.starts_with('-');
        if (digits.starts_with('+') || negative) digits.remove_prefix(1);
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        if (r.ec == std::errc::result_out_of_range) return !negative;
        if (negative) exponent = -exponent;
    }
    const auto point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const auto lead = whole.find_first_not_of('0');
    if (lead != std::string_view::npos)
        return exponent + static_cast<long long>(whole.size() - lead) - 1 > 0;
    // Only zeros before the point: the value is below 1 before its exponent.
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
    const auto first = fraction.find_first_not_of('0');
    if (first == std::string_view::npos) return false;
    return exponent - static_cast<long long>(first) - 1 > 0;
}

// The JSON text with every number too large for a double replaced by the
// mark, which the reader would otherwise refuse for the whole document; the
// member then counts as one that is not text. Strings are left as they are.
std::string without_overflowing_numbers(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) continue;
        std::size_t end = i;
        while (end < text.size() && std::string_view("+-.0123456789eE").find(text[end]) != std::string_view::npos)
            ++end;
        const std::string_view number = text.substr(i, end - i);
        double value = 0;
        const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
        if (r.ec == std::errc::result_out_of_range && r.ptr == number.data() + number.size() && too_large(number)) {
            out.append(text.substr(copied, i - copied));
            out += OVERFLOW_MARK_JSON;
            copied = end;
        }
        i = end - 1;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

}  // namespace

LoadedConfig loaded_from(const LauncherConfig& config) {
    LoadedConfig loaded;
    constexpr auto from = members<LauncherConfig>();
    constexpr auto to = members<LoadedConfig>();
    for (std::size_t i = 0; i < from.size(); ++i) loaded.*to[i].second = config.*from[i].second;
    return loaded;
}

ConfigRead read_config_text(std::string_view bytes) {
    ConfigRead r;
    r.config = loaded_from(DEFAULT_CONFIG);
    // The reader would skip a byte-order mark and stop quietly at a NUL byte;
    // neither belongs in the file.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        r.problem = "文件以字节顺序标记（BOM）开头，请用记事本“另存为”UTF-8 编码（无 BOM）";
        return r;
    }
    if (!platform::is_valid_utf8(bytes)) {
        r.problem = "文件不是有效的 UTF-8 文本";
        return r;
    }
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
        const JsonSyntaxError at = position_of(bytes, nul);
        r.problem = "文件中有空字符（第 " + platform::decimal(static_cast<long long>(at.line)) + " 行第 " +
                    platform::decimal(static_cast<long long>(at.column)) + " 列）";
        return r;
    }
    // Whole input, no comments: trailing text other than JSON white space
    // makes the document unusable. Our own check first, for a message in the
    // user's words that quotes nothing of the file.
    if (const auto e = json_syntax_error(bytes)) {
        r.problem = "JSON 格式错误（第 " + platform::decimal(static_cast<long long>(e->line)) + " 行第 " +
                    platform::decimal(static_cast<long long>(e->column)) + " 列）：" + e->expected;
        return r;
    }
    const std::string text = without_overflowing_numbers(bytes);
    const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        r.problem = std::string("JSON 格式错误");
        return r;
    }
    if (!doc.is_object()) {
        r.problem = std::string("内容不是一个 JSON 对象");
        return r;
    }

    LoadedConfig loaded;
    for (const auto& [key, member] : members<LoadedConfig>()) {
        const auto it = doc.find(std::string(key));
        if (it == doc.end()) continue;
        loaded.*member = member_text(*it);
        if (!(loaded.*member)) r.unusable.push_back({key, kind_of(*it)});
    }
    r.config = std::move(loaded);
    return r;
}

LoadedConfig parse_config_text(std::string_view bytes) { return read_config_text(bytes).config; }

std::optional<std::string> config_text_problem(std::string_view bytes) { return read_config_text(bytes).problem; }

std::string unusable_members_text(const std::vector<UnusableMember>& unusable) {
    std::string out;
    for (const auto& m : unusable) {
        if (!out.empty()) out += "、";
        out += m.key;
        out += "（";
        out += m.kind;
        out += "）";
    }
    return out;
}

std::string config_file_text(const LauncherConfig& config) {
    std::string out = "{\r\n";
    constexpr auto list = members<LauncherConfig>();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& [key, member] = list[i];
        const std::string& value = config.*member;
        out += "    ";
        append_json_string(out, key);
        out += ": ";
        // Broken UTF-8 would make a file that no longer reads back.
        if (platform::is_valid_utf8(value)) {
            append_json_string(out, value);
        } else {
            append_json_string(out, platform::to_utf8(platform::to_wide(value)));
        }
        out += i + 1 < list.size() ? ",\r\n" : "\r\n";
    }
    out += '}';
    return out;
}

}  // namespace settings
