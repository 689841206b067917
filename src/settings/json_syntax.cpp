/*
 * Checks a text against the JSON grammar by recursive descent and reports the first place where it
 * fails, without building any values. Scanner keeps one cursor into the text. A rule method such
 * as object or number moves it past what it matched and returns true, or records the error at the
 * cursor and returns false, which its callers pass straight up. position_of then turns the
 * cursor's byte offset into a line and column.
 */
#include "settings/json_syntax.h"

namespace settings {
namespace {

// Bounds the recursion: value, object and array call one another once per nesting level, so a very
// deep text could otherwise exhaust the stack.
constexpr int MAX_DEPTH = 512;

// Good for one run, as the cursor is never reset. The text is viewed, not copied, and must outlive
// the scan.
class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {}

    // Only a first character that can start no JSON value is refused up front. An array or a
    // number at the top level goes on to value and can pass.
    std::optional<JsonSyntaxError> run() {
        space();
        if (at_end()) fail("文件是空的，应为以“{”开头的 JSON 对象");
        else if (!starts_value(peek())) fail("应为“{”：文件应是一个 JSON 对象");
        else if (value(0)) {
            space();
            if (!at_end()) fail("JSON 内容已经结束，后面不应再有其他文字");
        }
        // Still empty unless fail was called, so this covers success as well.
        return error_;
    }

private:
    bool at_end() const { return pos_ >= t_.size(); }
    char peek() const { return t_[pos_]; }

    void space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n')) ++pos_;
    }

    // Looks at one character only; a misspelt word such as "nul" passes here and fails in value.
    static bool starts_value(char c) {
        return c == '{' || c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' ||
               c == 'n';
    }

    // Records the fault at pos_ and returns false, for `return fail(...)`.
    bool fail(std::string expected) {
        // The cursor alone decides the reported place, so a method that wants to point further
        // back moves pos_ before it calls fail.
        error_ = position_of(t_, pos_);
        error_->expected = std::move(expected);
        return false;
    }

    // The end of the text where more was needed.
    bool ended(std::string_view wanted) { return fail("文件在这里提前结束，应为" + std::string(wanted)); }

    // Expects blanks to be skipped already. depth is the number of containers around the value:
    // run passes 0, the outermost object becomes 1, and the 513th level is refused.
    bool value(int depth) {
        if (at_end()) return ended("一个值");
        const char c = peek();
        if (c == '{') return object(depth + 1);
        if (c == '[') return array(depth + 1);
        if (c == '"') return string("文本");
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        for (std::string_view word : {"true", "false", "null"}) {
            // substr stops at the end of the text, so a cut-off "tru" simply compares unequal.
            // "truex" matches here and its x is refused by the caller, which wants a separator or
            // the end.
            if (t_.substr(pos_, word.size()) == word) {
                pos_ += word.size();
                return true;
            }
        }
        return fail("应为一个值：带双引号的文本、数字、true、false、null、对象“{…}”或数组“[…]”");
    }

    bool object(int depth) {
        // Tested before the brace is consumed, so the error points at the brace.
        if (depth > MAX_DEPTH) return fail("对象和数组嵌套太深");
        ++pos_;  // {
        space();
        if (at_end()) return ended("带双引号的键名或“}”");
        if (peek() == '}') {
            ++pos_;
            return true;
        }
        // One round takes a key, a colon, a value, and then a comma or the closing brace. The
        // empty object had to be handled before, because a round insists on a key.
        for (;;) {
            if (at_end()) return ended("带双引号的键名");
            if (peek() != '"') return fail("应为带双引号的键名");
            if (!string("键名")) return false;
            space();
            if (at_end()) return ended("冒号“:”");
            if (peek() != ':') return fail("键名后应为冒号“:”");
            ++pos_;
            space();
            if (!value(depth)) return false;
            space();
            if (at_end()) return ended("逗号“,”或“}”");
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            if (peek() != ',') return fail("应为逗号“,”或“}”");
            ++pos_;
            space();
            // The next round would refuse this brace anyway, but as a missing key; testing here
            // lets the message name the comma.
            if (!at_end() && peek() == '}') return fail("“}”前多了一个逗号：最后一项后面不能有逗号");
        }
    }

    bool array(int depth) {
        if (depth > MAX_DEPTH) return fail("对象和数组嵌套太深");
        ++pos_;  // [
        space();
        if (at_end()) return ended("一个值或“]”");
        if (peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            // depth goes on unchanged because value adds the one for a nested container.
            if (!value(depth)) return false;
            space();
            if (at_end()) return ended("逗号“,”或“]”");
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            if (peek() != ',') return fail("应为逗号“,”或“]”");
            ++pos_;
            space();
            if (!at_end() && peek() == ']') return fail("“]”前多了一个逗号：最后一项后面不能有逗号");
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u" at pos_; the code unit, or -1 (fault recorded).
    long unit() {
        // Each digit moves the sum up one hex place: "00E9" runs through 0, 0, 14 and 233.
        long v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) {
                ended("“\\u”后的四位十六进制数字");
                return -1;
            }
            const int d = hex(peek());
            if (d < 0) {
                fail("“\\u”后应为四位十六进制数字");
                return -1;
            }
            v = v * 16 + d;
            ++pos_;
        }
        return v;
    }

    // Serves keys and text values alike; what names the kind in the error messages. The cursor
    // must be on the opening quote and ends up after the closing one.
    bool string(std::string_view what) {
        ++pos_;  // "
        for (;;) {
            if (at_end()) return ended(std::string(what) + "结尾的双引号");
            // Unsigned, because where char is signed the bytes of a non-ASCII character are
            // negative and would be taken for control characters below.
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20)
                return fail(std::string(what) + "中不能直接有换行、制表符等控制字符（应写成 \\n、\\t），或缺少结尾的双引号");
            if (c != '\\') {
                ++pos_;
                continue;
            }
            // Position of the backslash, so that an invalid escape is reported where it begins. A
            // wrong hex digit is still reported at the digit, by unit.
            const std::size_t escape = pos_;
            ++pos_;
            if (at_end()) return ended("转义字符");
            const char e = peek();
            if (e == 'u') {
                ++pos_;
                const long first = unit();
                if (first < 0) return false;
                if (first >= 0xDC00 && first <= 0xDFFF) {
                    pos_ = escape;
                    return fail("“\\u”转义是单独的低位代理项，不是有效的字符");
                }
                if (first >= 0xD800 && first <= 0xDBFF) {
                    if (t_.substr(pos_, 2) != "\\u") {
                        pos_ = escape;
                        return fail("“\\u”转义是单独的高位代理项，后面应紧跟低位代理项“\\uDC00”至“\\uDFFF”");
                    }
                    // unit wants the cursor on the first hex digit.
                    pos_ += 2;
                    const long second = unit();
                    if (second < 0) return false;
                    if (second < 0xDC00 || second > 0xDFFF) {
                        pos_ = escape;
                        return fail("“\\u”转义是单独的高位代理项，后面应紧跟低位代理项“\\uDC00”至“\\uDFFF”");
                    }
                }
                continue;
            }
            if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                pos_ = escape;
                return fail("无效的转义：反斜杠后只能是 \" \\ / b f n r t u；反斜杠本身应写成 \\\\");
            }
            ++pos_;
        }
    }

    // Takes one digit or more. It records no error itself; number does that through bad.
    bool digits() {
        if (at_end() || peek() < '0' || peek() > '9') return false;
        while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
        return true;
    }

    // Goes through the parts in order: minus, whole part, fraction, exponent. "-0.5e+3" passes,
    // "01" fails at the digit after the zero, and "1." fails for want of a digit. Each of these
    // faults is reported at the start of the number.
    bool number() {
        const std::size_t start = pos_;
        auto bad = [&] {
            pos_ = start;
            return fail("数字的写法不对（例如多余的前导 0、缺少数字，或数字两边缺少双引号）");
        };
        if (peek() == '-') ++pos_;
        if (at_end()) return bad();
        if (peek() == '0') {
            ++pos_;
            if (!at_end() && peek() >= '0' && peek() <= '9') return bad();
        } else if (!digits()) {
            return bad();
        }
        if (!at_end() && peek() == '.') {
            ++pos_;
            if (!digits()) return bad();
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (!digits()) return bad();
        }
        return true;
    }

    std::string_view t_;
    std::size_t pos_ = 0;
    std::optional<JsonSyntaxError> error_;
};

}  // namespace

// An offset past the end counts as the end. expected is left empty for the caller to fill in.
JsonSyntaxError position_of(std::string_view text, std::size_t offset) {
    JsonSyntaxError at;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++at.line;
            at.column = 1;
        } else if (c == '\r') {
            // The LF after it ends the line.
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a
            // three-byte character moves the column by one.
            ++at.column;
        }
    }
    return at;
}

std::optional<JsonSyntaxError> json_syntax_error(std::string_view text) { return Scanner(text).run(); }

}  // namespace settings
