/*
 * Turns KeyValues text into a tree of pairs. The lexer hands out one token at a time with its
 * line, and read_pairs builds the tree on an explicit stack of open blocks instead of by
 * recursion. The first error ends the reading, and top-level pairs completed before it stay in the
 * result. The block search looks for a line that starts with the wanted key and runs the same
 * reader from there, stopping after one pair.
 */
#include "server/key_values.h"

#include <utility>

namespace server {
namespace {

// Folds only A to Z, so the bytes of non-ASCII text must match exactly and the locale plays no
// part.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Unlike std::isspace, this takes negative char values too and does not depend on the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A default token is an end token, which is what next() leaves when the text runs out; line is
// where the token starts.
struct Token {
    enum Kind { end, word, open, close, condition } kind = end;
    std::string text;
    std::size_t line = 1;
};

// Holds only a view, so the text must outlive the lexer. After next() returns false, error says
// why.
class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    std::size_t position() const { return pos_; }

    // false with error set on a broken token.
    bool next(Token& t) {
        skip_space_and_comments();
        t = Token{};
        t.line = line_;
        // Running out of text is a success of kind end, and further calls give the same again.
        if (pos_ >= s_.size()) return true;
        const char c = s_[pos_];
        if (c == '{' || c == '}') {
            ++pos_;
            t.kind = c == '{' ? Token::open : Token::close;
            return true;
        }
        if (c == '"') return quoted(t);
        if (c == '[') {
            // A platform condition such as [$WIN32] after a value.
            const std::size_t endpos = s_.find(']', pos_);
            // The ] must stand on the same line, or an unclosed [ would swallow everything up to
            // some later one.
            if (endpos == std::string_view::npos || s_.substr(pos_, endpos - pos_).find('\n') != std::string_view::npos) {
                error = KeyValuesError{line_, "条件标记没有以 ] 结束"};
                return false;
            }
            t.kind = Token::condition;
            t.text = std::string(s_.substr(pos_ + 1, endpos - pos_ - 1));
            pos_ = endpos + 1;
            return true;
        }
        t.kind = Token::word;
        while (pos_ < s_.size()) {
            const char d = s_[pos_];
            // The first character passes these tests, since blanks, comments, braces and quotes
            // were dealt with above, so a bare word is never empty and the lexer always moves on.
            // Then key{ gives the word key and next an open brace.
            if (is_space(d) || d == '{' || d == '}' || d == '"') break;
            if (d == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') break;
            t.text += d;
            ++pos_;
        }
        return true;
    }

    std::optional<KeyValuesError> error;

private:
    void skip_space_and_comments() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (is_space(c)) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    bool quoted(Token& t) {
        // An unclosed quote runs to the end of the text, so the error names the line where it
        // opened, not the last one.
        const std::size_t start_line = line_;
        ++pos_;
        t.kind = Token::word;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            if (c == '\n') ++line_;
            if (c == '\\' && pos_ < s_.size()) {
                const char e = s_[pos_];
                // Each continue goes on with the while loop and skips the append below, while the
                // default's break leaves only the switch. So \" gives a bare quote, and \d keeps
                // both characters.
                switch (e) {
                case 'n': t.text += '\n'; ++pos_; continue;
                case 't': t.text += '\t'; ++pos_; continue;
                case '\\': t.text += '\\'; ++pos_; continue;
                case '"': t.text += '"'; ++pos_; continue;
                default: break;  // any other backslash stands for itself
                }
            }
            t.text += c;
        }
        error = KeyValuesError{start_line, "引号没有结束"};
        return false;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// Reads pairs until the end of the text or, with first_only, until the first
// top-level pair is complete.
KeyValuesResult read_pairs(std::string_view text, bool first_only) {
    KeyValuesResult result;
    Lexer lex(text);
    // Open blocks, innermost last; each is moved into its parent when it closes.
    std::vector<KeyValue> open;
    // Pushed and popped together with open: the line of each open block's key, for the message
    // about a missing brace.
    std::vector<std::size_t> open_lines;
    auto add = [&](KeyValue kv) {
        if (open.empty()) {
            result.pairs.push_back(std::move(kv));
        } else {
            open.back().children.push_back(std::move(kv));
        }
    };
    auto fail = [&](std::size_t line, std::string message) {
        result.error = KeyValuesError{line, std::move(message)};
        return result;
    };

    Token t;
    std::optional<Token> pending;  // a key read ahead of its value
    while (true) {
        // A child goes into its parent, so result.pairs stays empty until the outermost pair is
        // complete, and a block is read through to its own closing brace.
        if (first_only && open.empty() && !result.pairs.empty()) return result;
        if (pending) {
            t = std::move(*pending);
            pending.reset();
        } else if (!lex.next(t)) {
            result.error = lex.error;
            return result;
        }
        if (t.kind == Token::end) {
            if (!open.empty()) return fail(open_lines.back(), "“" + open.back().key + "”的 { 没有对应的 }");
            return result;
        }
        if (t.kind == Token::close) {
            if (open.empty()) return fail(t.line, "多余的 }");
            // Taken off the stack before add, so that add sees the parent as the innermost block.
            // In a { b { c 1 } } the first } puts b into a, and the second puts a into
            // result.pairs.
            KeyValue done = std::move(open.back());
            open.pop_back();
            open_lines.pop_back();
            add(std::move(done));
            continue;
        }
        if (t.kind == Token::open) return fail(t.line, "{ 前面缺少名称");
        if (t.kind == Token::condition) continue;  // a stray condition says nothing

        // A key: a value or a block follows.
        KeyValue kv;
        kv.key = std::move(t.text);
        const std::size_t key_line = t.line;
        Token v;
        // A condition between a key and its value is skipped, while one after the value is dropped
        // at the top of the outer loop.
        do {
            if (!lex.next(v)) {
                result.error = lex.error;
                return result;
            }
        } while (v.kind == Token::condition);
        if (v.kind == Token::word) {
            kv.value = std::move(v.text);
            add(std::move(kv));
        } else if (v.kind == Token::open) {
            // The size is the depth before this block joins, so 128 nested blocks pass and the
            // 129th is refused.
            if (open.size() >= KEY_VALUES_MAX_DEPTH) return fail(v.line, "嵌套层数过多");
            kv.block = true;
            open.push_back(std::move(kv));
            open_lines.push_back(key_line);
        } else {
            return fail(key_line, "“" + kv.key + "”后面缺少值");
        }
    }
}

}  // namespace

// The pointer leads into children, so it is void once that vector changes or its owner is
// destroyed.
const KeyValue* KeyValue::find(std::string_view child_key) const {
    for (const auto& c : children)
        if (same_key(c.key, child_key)) return &c;
    return nullptr;
}

// An empty list of keys gives this node itself.
const KeyValue* KeyValue::find_path(std::initializer_list<std::string_view> keys) const {
    const KeyValue* at = this;
    for (auto k : keys) {
        at = at->find(k);
        if (!at) return nullptr;
    }
    return at;
}

KeyValuesResult parse_key_values(std::string_view text) { return read_pairs(text, false); }

std::optional<KeyValue> find_key_values_block(std::string_view text, std::string_view key) {
    std::size_t line_start = 0;
    while (line_start <= text.size()) {
        std::size_t line_end = text.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = text.size();
        std::string_view line = text.substr(line_start, line_end - line_start);
        // The line's first token, quoted or bare.
        std::size_t a = 0;
        while (a < line.size() && is_space(line[a])) ++a;
        std::string_view word;
        if (a < line.size() && line[a] == '"') {
            const std::size_t close = line.find('"', a + 1);
            if (close != std::string_view::npos) word = line.substr(a + 1, close - a - 1);
        } else {
            std::size_t b = a;
            while (b < line.size() && !is_space(line[b]) && line[b] != '{' && line[b] != '"') ++b;
            word = line.substr(a, b - a);
        }
        if (!word.empty() && same_key(word, key)) {
            // Reads from the start of this line, so the key itself is parsed again. A plain pair
            // of that name, or a block that does not parse, is passed over and the search goes on
            // with the next line. Indentation was skipped above, so a nested block can match too.
            KeyValuesResult r = read_pairs(text.substr(line_start), true);
            if (!r.error && !r.pairs.empty() && r.pairs.front().block) return std::move(r.pairs.front());
        }
        if (line_end == text.size()) break;
        line_start = line_end + 1;
    }
    return std::nullopt;
}

}  // namespace server
