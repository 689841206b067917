/*
 * Checks the reader of Steam's text format from three sides: parse_key_values turns text into a
 * tree of KeyValue entries or reports an error with line and message, find and find_path look
 * entries up in that tree, and find_key_values_block picks one named block out of mixed program
 * output. Expected trees are built with pair and block and compared whole, so keys, order and
 * nesting are checked together. The tests share no state.
 */
#include "server/key_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using server::KeyValue;
using server::parse_key_values;

// The last member tells the two kinds apart: without it a block with no children would look like a
// pair with no value.
KeyValue pair(std::string k, std::string v) { return {std::move(k), std::move(v), {}, false}; }
KeyValue block(std::string k, std::vector<KeyValue> c) { return {std::move(k), {}, std::move(c), true}; }

TEST(KeyValues, ReadsTheShapesSteamWrites) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<KeyValue> pairs;
    };
    const std::vector<Case> cases{
        {"quoted pair, tabs between", "\"appid\"\t\t\"2430930\"\n", {pair("appid", "2430930")}},
        {"bare tokens", "appid 2430930", {pair("appid", "2430930")}},
        {"empty value and empty block", "\"a\" \"\"\n\"b\"\n{\n}\n", {pair("a", ""), block("b", {})}},
        {"nested blocks keep file order",
         "\"AppState\"\r\n{\r\n\t\"z\"\t\"1\"\r\n\t\"UserConfig\"\r\n\t{\r\n\t\t\"x\" \"2\"\r\n\t}\r\n\t\"a\" \"3\"\r\n}\r\n",
         {block("AppState", {pair("z", "1"), block("UserConfig", {pair("x", "2")}), pair("a", "3")})}},
        {"brace on the key's line", "\"k\" { \"a\" \"1\" }", {block("k", {pair("a", "1")})}},
        {"escapes in quoted tokens", R"("d" "say \"hi\"\tnow\\then\nend")", {pair("d", "say \"hi\"\tnow\\then\nend")}},
        {"other backslashes stand for themselves", R"("p" "C:\srv\x")", {pair("p", "C:\\srv\\x")}},
        {"comments on their own line and after a value",
         "// made by hand\n\"a\" \"1\" // one\n\"b\" // the key\n\"2\"\n", {pair("a", "1"), pair("b", "2")}},
        {"slashes inside quotes are text", "\"url\" \"http://x//y\"", {pair("url", "http://x//y")}},
        {"a bare token ends at a comment", "a b//c", {pair("a", "b")}},
        {"platform conditions are skipped", "\"a\" \"1\" [$WIN32]\n\"b\" \"2\"", {pair("a", "1"), pair("b", "2")}},
        {"duplicate keys both stay", "k 1 k 2", {pair("k", "1"), pair("k", "2")}},
        {"line break inside quotes", "\"a\" \"x\ny\"", {pair("a", "x\ny")}},
        {"UTF-8 untouched", "\"名称\" \"方舟 服务器\"", {pair("名称", "方舟 服务器")}},
        {"nothing at all", " \r\n\t// only a comment", {}},
    };
    for (const auto& c : cases) {
        const auto r = parse_key_values(c.text);
        // The text after << is evaluated only when the check fails, so error is never dereferenced
        // while empty.
        EXPECT_FALSE(r.error) << c.what << ": " << r.error->message;
        EXPECT_EQ(r.pairs, c.pairs) << c.what;
    }
}

TEST(KeyValues, BrokenTextSaysWhereAndWhat) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t line;
        std::string message;
    };
    const std::vector<Case> cases{
        {"unterminated quote", "\"a\" \"1\"\n\"b\" \"2", 2, "引号没有结束"},
        {"block never closed", "\"A\"\n{\n\"x\" \"1\"\n", 1, "“A”的 { 没有对应的 }"},
        {"stray closing brace", "\"a\" \"1\"\n}\n", 2, "多余的 }"},
        {"block without a name", "{ \"a\" \"1\" }", 1, "{ 前面缺少名称"},
        {"key without value at the end", "\"a\" \"1\"\n\"b\"", 2, "“b”后面缺少值"},
        {"key right before a closing brace", "\"A\" { \"b\" }", 1, "“b”后面缺少值"},
        {"condition never closed", "\"a\" \"1\" [$WIN32\n", 1, "条件标记没有以 ] 结束"},
    };
    for (const auto& c : cases) {
        const auto r = parse_key_values(c.text);
        ASSERT_TRUE(r.error) << c.what;
        EXPECT_EQ(r.error->line, c.line) << c.what;
        EXPECT_EQ(r.error->message, c.message) << c.what;
    }
}

TEST(KeyValues, DeepNestingIsRefusedNotOverflowed) {
    std::string ok, deep;
    // Exactly the permitted depth, with each block closed again, must still parse; this pins the
    // limit from below.
    for (std::size_t i = 0; i < server::KEY_VALUES_MAX_DEPTH; ++i) ok += "k {";
    ok += std::string(server::KEY_VALUES_MAX_DEPTH, '}');
    EXPECT_FALSE(parse_key_values(ok).error);
    // These blocks are never closed, so the message matters: a parser that reached the end would
    // complain about a missing }, and one that recursed without a limit could exhaust the stack.
    for (int i = 0; i < 100000; ++i) deep += "k {";
    const auto r = parse_key_values(deep);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->message, "嵌套层数过多");
}

TEST(KeyValues, FindIgnoresAsciiCaseAndTakesTheFirst) {
    // The same key appears twice in different letter case, with the values 1 and 2; find must
    // return the first. A missing key, or a path that leads through a plain pair, gives a null
    // pointer.
    const auto r = parse_key_values("\"AppState\" { \"BuildID\" \"1\" \"buildid\" \"2\" \"Sub\" { \"X\" \"y\" } }");
    ASSERT_FALSE(r.error);
    const KeyValue& top = r.pairs.at(0);
    ASSERT_NE(top.find("buildid"), nullptr);
    EXPECT_EQ(top.find("buildid")->value, "1");
    ASSERT_NE(top.find_path({"sub", "x"}), nullptr);
    EXPECT_EQ(top.find_path({"sub", "x"})->value, "y");
    EXPECT_EQ(top.find_path({"sub", "missing"}), nullptr);
    EXPECT_EQ(top.find_path({"buildid", "x"}), nullptr) << "a plain pair has no children";
}

TEST(KeyValues, BlockInOutputSkipsTheChatterAroundIt) {
    // The name 7 occurs three times: in running text, before the real block, and alone at the end.
    // Only the one followed by a brace counts.
    const std::string out =
        "Loading Steam API...OK\n"
        "AppID : 7, change number : 1/0\n"  // names the app but is no block
        "\"7\"\n{\n\t\"a\"\t\"1\"\n}\n"
        "Unloading Steam API...OK\n\"7\"\n";
    const auto b = server::find_key_values_block(out, "7");
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, block("7", {pair("a", "1")}));

    EXPECT_FALSE(server::find_key_values_block("\"7\"\n{\n\"a\" \"1\"\n", "7")) << "cut off output";
    EXPECT_FALSE(server::find_key_values_block("\"7\" \"plain\"\n", "7")) << "a pair, not a block";
    EXPECT_FALSE(server::find_key_values_block("", "7"));
    // The outer block lacks its closing brace, since the only one belongs to the inner block. The
    // search must go on after that failure and return the inner block with b = 2.
    const auto later = server::find_key_values_block("\"7\" {\n\"7\"\n{ \"b\" \"2\" }\n", "7");
    ASSERT_TRUE(later) << "a broken first try does not hide a good block further on";
    EXPECT_EQ(later->find("b")->value, "2");
}

}  // namespace
