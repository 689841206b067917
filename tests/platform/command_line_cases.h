// Hard cases of command-line quoting, shared by the native test (exact text)
// and the Windows tests (CommandLineToArgvW and a real child give the list back).
#pragma once

#include <string>
#include <vector>

namespace quorvane_test {

// One argument list with the exact line expected for it. Both texts are UTF-8.
struct CommandLineCase {
    // Printed with a failed comparison, so that the row can be found.
    const char* what;
    std::vector<std::string> args;  // args[0] is a plain program name
    std::string line;               // what build_command_line must give
};

// The table is built anew by each call, so callers may change their copy. Its first argument stays
// plain because Windows splits the program name by simpler rules, in which a backslash escapes
// nothing.
inline std::vector<CommandLineCase> command_line_cases() {
    // Outer quotes appear for an empty argument, a blank or a tab, while a quote alone is just
    // escaped. Backslashes matter only in front of a quote: each is doubled and one more escapes
    // the quote, so 1 becomes 3 and 3 become 7. At the end of a quoted argument the closing quote
    // follows, so 1 becomes 2 and 2 become 4; unquoted, they stay as they are.
    return {
        {"plain words", {"prog", "a", "b"}, R"(prog a b)"},
        {"empty argument", {"prog", ""}, R"(prog "")"},
        {"two empty arguments", {"prog", "", ""}, R"(prog "" "")"},
        {"blank inside", {"prog", "a b"}, R"(prog "a b")"},
        {"tab inside", {"prog", "a\tb"}, "prog \"a\tb\""},
        {"only a blank", {"prog", " "}, R"(prog " ")"},
        {"leading and trailing blanks", {"prog", "  x  "}, R"(prog "  x  ")"},
        {"quote inside", {"prog", R"(a"b)"}, R"(prog a\"b)"},
        {"quote alone", {"prog", R"(")"}, R"(prog \")"},
        {"quote and blank", {"prog", R"(say "hi")"}, R"(prog "say \"hi\"")"},
        {"backslash not before a quote stays", {"prog", R"(C:\dir\file)"}, R"(prog C:\dir\file)"},
        {"one backslash before a quote", {"prog", R"(a\"b)"}, R"(prog a\\\"b)"},
        {"three backslashes before a quote", {"prog", R"(a\\\"b)"}, R"(prog a\\\\\\\"b)"},
        {"trailing backslash unquoted stays single", {"prog", R"(C:\dir\)"}, R"(prog C:\dir\)"},
        {"trailing backslash quoted is doubled", {"prog", R"(C:\my dir\)"}, R"(prog "C:\my dir\\")"},
        {"two trailing backslashes quoted", {"prog", R"(a b\\)"}, R"(prog "a b\\\\")"},
        {"backslash alone", {"prog", R"(\)"}, R"(prog \)"},
        {"backslashes in the middle of a quoted argument", {"prog", R"(a\\b c)"}, R"(prog "a\\b c")"},
        {"password field of the map parameter",
         {"prog", R"(TheIsland_WP?listen?SessionName=DBB?ServerPassword=""?ServerAdminPassword="a b")"},
         R"(prog "TheIsland_WP?listen?SessionName=DBB?ServerPassword=\"\"?ServerAdminPassword=\"a b\"")"},
        {"chinese copied unchanged", {"prog", "服务器", "我的 服务器"}, "prog 服务器 \"我的 服务器\""},
        {"ideographic space does not need quotes", {"prog", "a\u3000b"}, "prog a\u3000b"},
        {"other characters copied", {"prog", "?&|<>^%!"}, R"(prog ?&|<>^%!)"},
        {"quote at the end after a backslash, with a blank", {"prog", R"(x \")"}, R"(prog "x \\\"")"},
    };
}

}  // namespace quorvane_test
