/*
 * Checks how the console command list is stored as one member of a JSON settings text. The tests
 * work on strings, passing the writer's result to the reader, so no disk is touched. Writing gives
 * an empty optional when the old text can't be extended, while reading gives an empty list for
 * anything it can't use.
 */
#include "settings/console_history.h"

#include <gtest/gtest.h>

namespace {

using settings::console_history_from_file_text;
using settings::file_text_with_console_history;
using List = std::vector<std::string>;

TEST(ConsoleHistory, RoundTripKeepingTheFilesOtherMembers) {
    const std::string old =
        "{\r\n  \"auto_restart_on_crash\": true,\r\n  \"launch\": {\"cluster_id\": \"晨曦\"},\r\n  \"future\": [1]\r\n}\r\n";
    const List commands{"SaveWorld", "Broadcast 服务器 \"十分钟\" 后重启", "SetTimeOfDay 12:00"};
    const auto text = file_text_with_console_history(old, commands);
    ASSERT_TRUE(text);
    EXPECT_EQ(console_history_from_file_text(*text), commands);
    for (const char* kept : {"\"auto_restart_on_crash\": true", "\"cluster_id\": \"晨曦\"", "\"future\""})
        EXPECT_NE(text->find(kept), std::string::npos) << kept << " in " << *text;
    // Looks at the first break only. With no break at all the two sides would be npos and npos +
    // 1, which is 0, so one-line output fails too.
    EXPECT_EQ(text->find('\n'), text->find("\r\n") + 1) << "CR LF line breaks";
    // The fallbacks differ on purpose: if both calls refused, "" against "-" would still fail.
    EXPECT_EQ(file_text_with_console_history("", commands).value_or(""),
              file_text_with_console_history("{}", commands).value_or("-"));
    // Written again: replaced, not added to.
    EXPECT_EQ(console_history_from_file_text(file_text_with_console_history(*text, {"ListPlayers"}).value_or("")),
              List{"ListPlayers"});
}

TEST(ConsoleHistory, ReadLeniently) {
    // Bad entries are dropped one by one and the rest keep their order, but a member that is no
    // list gives an empty list.
    struct Case {
        const char* what;
        std::string text;
        List expected;
    } cases[] = {
        {"no file content", "", {}},
        {"not JSON", "{oops", {}},
        {"no history member", "{\"launch\": {}}", {}},
        {"history not a list", "{\"console_history\": \"SaveWorld\"}", {}},
        {"members that are not strings left out", "{\"console_history\": [\"a\", 5, null, {\"b\": 1}, \"c\"]}",
         {"a", "c"}},
        {"with a byte-order mark", "\xEF\xBB\xBF{\"console_history\": [\"SaveWorld\"]}", {"SaveWorld"}},
    };
    for (const auto& c : cases) EXPECT_EQ(console_history_from_file_text(c.text), c.expected) << c.what;
}

TEST(ConsoleHistory, AFileThatIsNoObjectIsNotOverwritten) {
    EXPECT_FALSE(file_text_with_console_history("[1, 2]", {"a"}));
    EXPECT_FALSE(file_text_with_console_history("{broken", {"a"}));
}

}  // namespace
