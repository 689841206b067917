/*
 * Pins down the launcher's JSON settings text in both directions: config_file_text writes a full
 * record, and parse_config_text reads text back into a LoadedConfig where an absent member differs
 * from an empty one. Two outcomes are kept apart throughout. Text that is malformed or not an
 * object gives the complete defaults, and config_text_problem says why in Chinese. A well-formed
 * object with a member of the wrong kind keeps its other members, leaves that one absent and lists
 * it in read_config_text's unusable. The tests share only the constant DEFAULT_CONFIG, so their
 * order does not matter.
 */
#include "settings/config_file.h"

#include <gtest/gtest.h>

namespace {

using core::DEFAULT_CONFIG;
using core::LauncherConfig;
using settings::LoadedConfig;
using settings::loaded_from;
using settings::parse_config_text;

TEST(ConfigFileText, DefaultsAreElevenLinesWithCrLfAndNoFinalBreak) {
    // The comparison is byte for byte, so indentation, member order and line breaks are all fixed.
    // Nine members plus two braces make the eleven lines. Empty members are still written as "",
    // and ports and player counts are quoted text, not JSON numbers.
    EXPECT_EQ(settings::config_file_text(DEFAULT_CONFIG),
              "{\r\n"
              "    \"map\": \"TheIsland_WP\",\r\n"
              "    \"session_name\": \"DBB\",\r\n"
              "    \"port\": \"7777\",\r\n"
              "    \"query_port\": \"8888\",\r\n"
              "    \"rcon_port\": \"9999\",\r\n"
              "    \"server_password\": \"\",\r\n"
              "    \"admin_password\": \"\",\r\n"
              "    \"max_players\": \"70\",\r\n"
              "    \"mods\": \"\"\r\n"
              "}");
}

TEST(ConfigFileText, SessionNameWithQuoteBackslashEscDelAndChinese) {
    auto config = DEFAULT_CONFIG;
    // One backslash in the value becomes two in the file and four in the expected literal, since
    // C++ and JSON each escape it. The Chinese is typed as characters here but expected as UTF-8
    // bytes, so the test also needs a compiler that encodes string literals as UTF-8.
    config.session_name = "\"晨曦\\部落\x1b\x7f\"";
    EXPECT_EQ(settings::config_file_text(config),
              "{\r\n"
              "    \"map\": \"TheIsland_WP\",\r\n"
              "    \"session_name\": \"\\\"\xe6\x99\xa8\xe6\x9b\xa6\\\\\xe9\x83\xa8\xe8\x90\xbd"
              "\\u001b\x7f\\\"\",\r\n"
              "    \"port\": \"7777\",\r\n"
              "    \"query_port\": \"8888\",\r\n"
              "    \"rcon_port\": \"9999\",\r\n"
              "    \"server_password\": \"\",\r\n"
              "    \"admin_password\": \"\",\r\n"
              "    \"max_players\": \"70\",\r\n"
              "    \"mods\": \"\"\r\n"
              "}");
}

// Broken UTF-8 is replaced on writing because the parser refuses a whole file for one bad byte;
// left alone, such a session name would make the saved file read back as defaults. Literals such
// as "a\xff" "b" are split because a hex escape would otherwise swallow the following b as another
// digit.
TEST(ConfigFileText, EscapesOnlyQuoteBackslashAndControlCharacters) {
    struct Case {
        const char* what;
        // Held as std::string because one case contains a NUL; it is built with an explicit
        // length, as a plain literal would stop at that byte.
        std::string in;
        std::string written;
    };
    const Case cases[] = {
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
        {"escape character as short lowercase escape", "x\x1by", "x\\u001by"},
        {"delete stays itself", "x\x7fy", "x\x7fy"},
        {"chinese stays itself", "晨曦部落", "晨曦部落"},
        {"named escapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"NUL and U+001F", std::string("\0\x1f", 2), "\\u0000\\u001f"},
        {"vertical tab has no short escape", "\v", "\\u000b"},
        {"slash and non-BMP stay", "a/b😀", "a/b😀"},
        {"ideographic space stays", "\u3000", "\u3000"},
        {"broken UTF-8 becomes U+FFFD", "a\xff" "b", "a\uFFFD" "b"},
    };
    for (const auto& c : cases) {
        auto config = DEFAULT_CONFIG;
        config.session_name = c.in;
        const auto text = settings::config_file_text(config);
        // The searched text includes the line break before the member and the comma and break
        // after it, so the whole line must match. A value with something extra at either end would
        // not be found.
        EXPECT_NE(text.find("\r\n    \"session_name\": \"" + c.written + "\",\r\n"), std::string::npos)
            << c.what << "\n" << text;
    }
}

TEST(ConfigFileText, ReadsBackAsTheSameRecord) {
    // Leading spaces, a lone tab, a bare CR LF and a trailing ideographic space must all survive,
    // so neither direction may trim or tidy values. The empty query port must come back as present
    // and empty, not absent.
    const LauncherConfig config{"灭绝 x", "a\"b\\c\x1b\x7f 晨曦", " 7777", "", "\t", "p\"w\\",
                                "\r\n", "0", "12345, 22333\u3000"};
    EXPECT_EQ(parse_config_text(settings::config_file_text(config)), loaded_from(config));
}

TEST(ParseConfigText, KeepsWhatTheFileHolds) {
    LoadedConfig only_port;
    only_port.port = "27015";
    LoadedConfig empty_session;
    empty_session.session_name = "";
    LoadedConfig numbers;
    // Numbers are kept as text made from the parsed value, not copied from the source: 1.50 in the
    // file is expected as "1.5".
    numbers.port = "7777";
    numbers.max_players = "-3";
    numbers.query_port = "1.5";
    LoadedConfig later;
    later.map = "Ragnarok_WP";
    LoadedConfig nothing;
    LoadedConfig beyond;
    beyond.port = "1111";
    // The quoted text "1e400" is kept because it never becomes a number. The same digits without
    // quotes exceed the double range of about 1.8e308 and leave their member absent.
    beyond.map = "1e400";
    LoadedConfig tiny;
    // 1e-400 underflows to zero and is then written out as "0.0", so the member stays present,
    // unlike one that overflows.
    tiny.port = "0.0";

    struct Case {
        const char* what;
        std::string text;
        LoadedConfig expected;
    };
    // Keys match by exact case, so "Map" is dropped as unknown. With duplicates the last one
    // decides even when it is unusable: a map text followed by a null leaves map absent and does
    // not fall back to the earlier text.
    const Case cases[] = {
        {"only port", "{\"port\": \"27015\"}", only_port},
        {"empty text is kept, not absent", "{\"session_name\": \"\"}", empty_session},
        {"members the record lacks are dropped", "{\"port\":\"27015\",\"extra\":\"x\",\"Map\":\"y\"}",
         only_port},
        {"empty object", "{}", nothing},
        {"numbers as their text", "{\"port\":7777,\"max_players\":-3,\"query_port\":1.50}", numbers},
        {"other non-text values count as absent",
         "{\"map\":null,\"session_name\":true,\"port\":[\"1\"],\"mods\":{\"a\":\"b\"}}", nothing},
        {"later duplicate wins", "{\"map\":\"TheIsland_WP\",\"map\":\"Ragnarok_WP\"}", later},
        {"later duplicate wins over a nested value", "{\"map\":{\"x\":1},\"map\":\"Ragnarok_WP\"}",
         later},
        {"later non-text duplicate makes it absent", "{\"map\":\"Ragnarok_WP\",\"map\":null}",
         nothing},
        {"JSON white space before and after", " \r\n\t{\"port\":\"27015\"} \t\r\n", only_port},
        {"escapes are decoded", "{\"map\":\"Ragnarok\\u005fWP\"}", later},
        {"LF line breaks", "{\n\"port\": \"27015\"\n}\n", only_port},
        {"a number beyond double range elsewhere keeps the others", "{\"port\":\"27015\",\"x\":1e400}",
         only_port},
        {"numbers beyond double range count as absent, texts of them do not",
         "{\"port\":\"1111\",\"query_port\":1e400,\"rcon_port\":-1E+400,\"max_players\":" +
             std::string(400, '9') + ".5,\"mods\":[1e999],\"session_name\":{\"a\":1e400},"
             "\"map\":\"1e400\"}",
         beyond},
        {"a number too small for a double is zero, not absent", "{\"port\":1e-400}", tiny},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_config_text(c.text), c.expected) << c.what;
}

TEST(ParseConfigText, AnythingMalformedGivesTheDefaults) {
    // Port 27015 differs from the default 7777, so a parser that salvaged the good part of a
    // damaged file would fail these cases.
    const std::string valid = "{\"port\": \"27015\"}";
    struct Case {
        const char* what;
        std::string text;
    };
    // After the object only space, tab, CR and LF are allowed, which is why a form feed or a NUL
    // spoils the file. The NUL cases carry explicit lengths so that the byte really reaches the
    // parser.
    const Case cases[] = {
        {"empty", ""},
        {"only white space", " \r\n"},
        {"not JSON", "port=27015"},
        {"cut short", "{\"port\": \"27015\""},
        {"byte-order mark", "\xEF\xBB\xBF" + valid},
        {"text after the object", valid + " x"},
        {"two objects", valid + valid},
        {"form feed after the object", valid + "\f"},
        {"NUL after the object", valid + std::string(1, '\0')},
        {"NUL and text after the object", valid + std::string("\0{", 2)},
        {"invalid UTF-8 inside a string", "{\"port\": \"27\xff" "015\"}"},
        {"overlong UTF-8 inside a string", "{\"port\": \"\xc0\xaf\"}"},
        {"lone surrogate escape", "{\"port\": \"\\ud800\"}"},
        {"comment", "/* x */" + valid},
        {"trailing comma", "{\"port\": \"27015\",}"},
        {"single quotes", "{'port': '27015'}"},
        {"raw control character in a string", "{\"port\": \"27\t015\"}"},
        {"array at the top", "[" + valid + "]"},
        {"string at the top", "\"27015\""},
        {"number at the top", "27015"},
        {"null at the top", "null"},
    };
    for (const auto& c : cases) {
        // The expected record has every member filled in, unlike the result for "{}", where all
        // are absent. An empty file and an empty object are therefore not interchangeable.
        EXPECT_EQ(parse_config_text(c.text), loaded_from(DEFAULT_CONFIG)) << c.what;
    }
}

// Changes one result, then checks both the constant and a second parse, so handing out a reference
// to shared defaults would be caught.
TEST(ParseConfigText, DefaultsAreAFreshCopy) {
    auto loaded = parse_config_text("");
    loaded.map = "changed";
    EXPECT_EQ(DEFAULT_CONFIG.map, "TheIsland_WP");
    EXPECT_EQ(parse_config_text("").map, "TheIsland_WP");
}

}  // namespace

namespace {

TEST(ConfigTextProblem, NamesWhyAFileGivesTheDefaults) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* starts;  // nullptr: usable
    } cases[] = {
        {"usable", "{\"port\": \"1\"}\r\n", nullptr},
        {"byte-order mark", "\xEF\xBB\xBF{\"port\": \"1\"}", "文件以字节顺序标记（BOM）开头"},
        {"not UTF-8", "{\"port\": \"\xC0\"}", "文件不是有效的 UTF-8 文本"},
        {"a NUL byte", std::string("{}\r\n \0", 6), "文件中有空字符（第 2 行第 2 列）"},
        {"trailing comma", "{\r\n    \"map\": \"Ragnarok_WP\",\r\n}",
         "JSON 格式错误（第 3 行第 1 列）：“}”前多了一个逗号：最后一项后面不能有逗号"},
        {"text after the document", "{} x", "JSON 格式错误（第 1 行第 4 列）：JSON 内容已经结束，后面不应再有其他文字"},
        {"empty", "", "JSON 格式错误（第 1 行第 1 列）：文件是空的，应为以“{”开头的 JSON 对象"},
        {"array at the top", "[1]", "内容不是一个 JSON 对象"},
    };
    for (const auto& c : cases) {
        const auto p = settings::config_text_problem(c.bytes);
        if (!c.starts) {
            EXPECT_FALSE(p) << c.what << ": " << p.value_or("");
            continue;
        }
        ASSERT_TRUE(p) << c.what;
        // rfind with start position 0 can match only at the very beginning, which makes it a
        // prefix test.
        EXPECT_EQ(p->rfind(c.starts, 0), 0u) << c.what << ": " << *p;
        // Whatever the reason, the record is the defaults.
        EXPECT_EQ(settings::parse_config_text(c.bytes), settings::loaded_from(core::DEFAULT_CONFIG)) << c.what;
    }
}

}  // namespace

namespace {

TEST(ConfigTextProblem, SaysWhereByLineAndColumnAndWhatWasExpected) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"key without quotes", "{\n  port: \"1\"\n}", "JSON 格式错误（第 2 行第 3 列）：应为带双引号的键名"},
        {"missing colon", "{\"port\" \"1\"}", "JSON 格式错误（第 1 行第 9 列）：键名后应为冒号“:”"},
        {"missing comma", "{\"a\":\"1\"\r\n \"b\":\"2\"}", "JSON 格式错误（第 2 行第 2 列）：应为逗号“,”或“}”"},
        {"columns count characters, not bytes", "{\"地图\":\"孤岛\" x}",
         "JSON 格式错误（第 1 行第 12 列）：应为逗号“,”或“}”"},
        {"cut short in a string", "{\"a\":\"1", "JSON 格式错误（第 1 行第 8 列）：文件在这里提前结束，应为文本结尾的双引号"},
        {"cut short after a value", "{\"a\":\"1\"", "JSON 格式错误（第 1 行第 9 列）：文件在这里提前结束，应为逗号“,”或“}”"},
        {"a line break inside a string", "{\"a\":\"1\n2\"}",
         "JSON 格式错误（第 1 行第 8 列）：文本中不能直接有换行、制表符等控制字符（应写成 \\n、\\t），或缺少结尾的双引号"},
        {"a lone CR ends a line", "{\r\"a\":x}", "JSON 格式错误（第 2 行第 5 列）：应为一个值：带双引号的文本、数字、true、"
                                            "false、null、对象“{…}”或数组“[…]”"},
        {"single quotes", "{'port': '1'}", "JSON 格式错误（第 1 行第 2 列）：应为带双引号的键名"},
        {"a leading zero", "{\"port\": 07777}",
         "JSON 格式错误（第 1 行第 10 列）：数字的写法不对（例如多余的前导 0、缺少数字，或数字两边缺少双引号）"},
        {"trailing comma in an array", "{\"mods\": [1,]}", "JSON 格式错误（第 1 行第 13 列）：“]”前多了一个逗号：最后一项后面不能有逗号"},
        {"True in capitals", "{\"a\": True}", "JSON 格式错误（第 1 行第 7 列）：应为一个值：带双引号的文本、数字、true、"
                                           "false、null、对象“{…}”或数组“[…]”"},
        {"not JSON at all", "port=27015", "JSON 格式错误（第 1 行第 1 列）：应为“{”：文件应是一个 JSON 对象"},
        {"lone surrogate escape", "{\"a\": \"x\\udc00\"}",
         "JSON 格式错误（第 1 行第 9 列）：“\\u”转义是单独的低位代理项，不是有效的字符"},
        {"high surrogate without its pair", "{\"a\": \"\\ud800x\"}",
         "JSON 格式错误（第 1 行第 8 列）：“\\u”转义是单独的高位代理项，后面应紧跟低位代理项“\\uDC00”至“\\uDFFF”"},
        {"short \\u escape", "{\"a\": \"\\u12g4\"}", "JSON 格式错误（第 1 行第 12 列）：“\\u”后应为四位十六进制数字"},
        {"comment", "{} // x", "JSON 格式错误（第 1 行第 4 列）：JSON 内容已经结束，后面不应再有其他文字"},
    };
    for (const auto& c : cases) {
        // The placeholder makes a wrongly accepted text fail with a readable mismatch, without
        // dereferencing an empty optional.
        EXPECT_EQ(settings::config_text_problem(c.bytes).value_or("<usable>"), c.problem) << c.what;
        EXPECT_EQ(settings::parse_config_text(c.bytes), settings::loaded_from(core::DEFAULT_CONFIG)) << c.what;
    }
}

TEST(ConfigTextProblem, NeverQuotesTheFile) {
    // A password with a backslash that is no escape, as typed in Notepad.
    const std::string bytes =
        "{\r\n    \"server_password\": \"\",\r\n    \"admin_password\": \"S3cret\\qX9\",\r\n    \"mods\": \"\"\r\n}";
    const auto p = settings::config_text_problem(bytes);
    ASSERT_TRUE(p);
    // Column 30 is the backslash itself: four spaces, sixteen characters of quoted key, a colon, a
    // space, the opening quote and six characters of the value come before it.
    EXPECT_EQ(*p, "JSON 格式错误（第 3 行第 30 列）：无效的转义：反斜杠后只能是 \" \\ / b f n r t u；反斜杠本身应写成 \\\\");
    // Guards the rule separately from the wording above, so rewording the message cannot let part
    // of a value or the key name slip in.
    for (const char* part : {"S3", "cret", "qX9", "admin_password"}) EXPECT_EQ(p->find(part), std::string::npos) << part;
}

// The list follows the record's member order, not the file's: mods comes first in the mixed case's
// text but last in the result. Each entry pairs the key with the kind of value found, and
// unusable_members_text joins them with "、".
TEST(ReadConfigText, NamesEveryMemberItCannotKeep) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<settings::UnusableMember> unusable;
        const char* named;
    } cases[] = {
        {"all text", "{\"port\":\"1\",\"mods\":\"111,222\"}", {}, ""},
        {"numbers are kept", "{\"port\":7777,\"max_players\":1.5}", {}, ""},
        {"mods as a list", "{\"mods\": [\"111\",\"222\"]}", {{"mods", "数组"}}, "mods（数组）"},
        {"every kind, in the record's order",
         "{\"mods\":{\"a\":1},\"map\":null,\"port\":true,\"rcon_port\":false,\"max_players\":1e400}",
         {{"map", "null"}, {"port", "true"}, {"rcon_port", "false"}, {"max_players", "超出范围的数字"}, {"mods", "对象"}},
         "map（null）、port（true）、rcon_port（false）、max_players（超出范围的数字）、mods（对象）"},
        {"a later duplicate decides", "{\"mods\":\"1\",\"mods\":[1]}", {{"mods", "数组"}}, "mods（数组）"},
        {"members the record lacks are not ours to name", "{\"extra\":[1],\"x\":1e400}", {}, ""},
    };
    for (const auto& c : cases) {
        const settings::ConfigRead r = settings::read_config_text(c.bytes);
        // An unusable member is not a problem with the file; problem stays empty, so the two kinds
        // of warning never mix here.
        EXPECT_FALSE(r.problem) << c.what;
        EXPECT_EQ(r.unusable, c.unusable) << c.what;
        EXPECT_EQ(settings::unusable_members_text(r.unusable), c.named) << c.what;
        for (const auto& m : r.unusable) {
            // Named means absent: the form shows that member's default.
            if (m.key == "mods") EXPECT_FALSE(r.config.mods) << c.what;
        }
    }
}

TEST(ReadConfigText, ANumberBeyondRangeIsNoReasonToCallTheFileUnusable) {
    // The form shows the file's values: the warning may not say defaults.
    const settings::ConfigRead r = settings::read_config_text("{\"port\":\"27015\",\"query_port\":1e400}");
    EXPECT_FALSE(r.problem) << r.problem.value_or("");
    EXPECT_EQ(r.config.port, "27015");
    EXPECT_FALSE(r.config.query_port);
    EXPECT_EQ(r.unusable, (std::vector<settings::UnusableMember>{{"query_port", "超出范围的数字"}}));
    // An overflowing number under an unknown key is harmless too, since it is still well-formed
    // JSON.
    EXPECT_FALSE(settings::config_text_problem("{\"x\":1e400}"));
}

}  // namespace
