/*
 * Checks the text rules behind the console tab with plain strings, needing no server and no event
 * loop. The first tests run tables of cases through the parsing, masking, splitting and
 * classifying functions, and a failure names its case. The history tests work on one object step
 * by step: each push and each Up or Down changes what the next call returns, so their statements
 * cannot be reordered.
 */
#include "server/console_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using server::CommandHistory;
using server::ConsolePlayer;
using Players = std::vector<ConsolePlayer>;

TEST(ConsoleText, ReadsThePlayerList) {
    struct Case {
        const char* what;
        std::string reply;
        // An empty list means that nobody is online, while nullopt means that the reply is no
        // player list at all. A caller has to tell the two apart.
        std::optional<Players> players;
    } cases[] = {
        {"nobody", "No Players Connected", Players{}},
        {"nobody, with line breaks around", "\r\nNo Players Connected\r\n\r\n", Players{}},
        {"one", "0. Rex, 0002a1b2c3d4e5f60718293a4b5c6d7e", Players{{"0", "Rex", "0002a1b2c3d4e5f60718293a4b5c6d7e"}}},
        {"several, LF and CR LF, a trailing break",
         "0. Ann, 00021\n1. Bob, 00022\r\n12. Cy, 00023\n",
         Players{{"0", "Ann", "00021"}, {"1", "Bob", "00022"}, {"12", "Cy", "00023"}}},
        {"blanks and Chinese in a name", "0. 暴龙 骑士 Ann, 00021", Players{{"0", "暴龙 骑士 Ann", "00021"}}},
        {"Chinese as the console has carried it", "0. ?? Ann, 00021", Players{{"0", "?? Ann", "00021"}}},
        {"a comma in the name: the id follows the last", "0. Smith, John, 00021", Players{{"0", "Smith, John", "00021"}}},
        {"blanks at the ends of lines", "  0. Ann , 00021  \r\n", Players{{"0", "Ann ", "00021"}}},
        {"an empty answer", "", std::nullopt},
        {"another command's answer", "Server received, But no response!!", std::nullopt},
        {"no number", "Ann, 00021", std::nullopt},
        {"no id", "0. Ann", std::nullopt},
        {"an empty id", "0. Ann, ", std::nullopt},
        {"one good line and one bad", "0. Ann, 00021\nWorld Saved", std::nullopt},
    };
    // One bad line rejects the whole reply: "0. Ann, 00021" followed by "World Saved" gives
    // nullopt and not a list with Ann alone. Blanks around the id are dropped, but one at the end
    // of a name is kept.
    for (const auto& c : cases) EXPECT_EQ(server::parse_player_list(c.reply), c.players) << c.what;
}

TEST(ConsoleText, MasksSecretsInTranscriptLines) {
    struct Case {
        const char* what;
        std::string line;
        // Empty when no password is set. It must then match nothing, although an empty string can
        // be found in any text.
        std::string password;
        std::string shown;
        bool secret;  // kept out of the history
    } cases[] = {
        {"EnableCheats with the password", "EnableCheats ad min", "ad min", "EnableCheats ********", true},
        {"EnableCheats with another word", "EnableCheats guess", "ad min", "EnableCheats ********", true},
        {"any letter case, blanks before", "  enablecheats guess", "", "  enablecheats ********", true},
        {"EnableCheats alone", "EnableCheats", "x", "EnableCheats", true},
        {"a password that is part of the command name", "EnableCheats pw", "Cheat", "EnableCheats ********", true},
        {"the password anywhere else", "Broadcast my pw is ad min, ad min!", "ad min",
         "Broadcast my pw is ********, ********!", true},
        {"a reply that echoes it", "Admin password: ad min", "ad min", "Admin password: ********", true},
        {"no password set", "Broadcast hello", "", "Broadcast hello", false},
        {"a word that begins like the command", "EnableCheatsX y", "", "EnableCheatsX y", false},
        {"nothing secret", "SaveWorld", "ad min", "SaveWorld", false},
    };
    for (const auto& c : cases) {
        // Whatever follows EnableCheats is hidden, right password or not. The command word itself
        // stays whole even if the password occurs in it: with "Cheat" as password, "EnableCheats
        // pw" still shows its full name.
        EXPECT_EQ(server::masked(c.line, c.password), c.shown) << c.what;
        // Not the same as asking whether masking changed the line: "EnableCheats" alone is shown
        // unchanged and still counts as secret.
        EXPECT_EQ(server::carries_secret(c.line, c.password), c.secret) << c.what;
    }
}

TEST(ConsoleText, ShowsRepliesLineByLine) {
    struct Case {
        const char* what;
        std::string reply;
        std::vector<std::string> lines;
    } cases[] = {
        {"nothing to say", "Server received, But no response!!", {"（服务器没有返回内容）"}},
        {"nothing to say, with a line break", "Server received, But no response!! \n", {"（服务器没有返回内容）"}},
        {"an empty reply", "", {"（服务器没有返回内容）"}},
        {"one line", "World Saved", {"World Saved"}},
        {"lines, CR LF and trailing blanks", "0. Ann, 1 \r\n1. Bob, 2\r\n\r\n", {"0. Ann, 1", "1. Bob, 2"}},
        {"an empty line inside stays", "a\n\nb", {"a", "", "b"}},
    };
    // Line breaks at the end are dropped, but an empty line between two others is kept, so "a", an
    // empty line and "b" stay three. A reply without content still gives one line, so the user
    // sees that the command was answered.
    for (const auto& c : cases) EXPECT_EQ(server::reply_lines(c.reply), c.lines) << c.what;
}

TEST(ConsoleText, KnowsBasicLatinAndDestructiveCommands) {
    EXPECT_TRUE(server::is_basic_latin("Hello, world! ~{}"));
    EXPECT_TRUE(server::is_basic_latin(""));
    EXPECT_FALSE(server::is_basic_latin("服务器重启"));
    // A single accented letter is enough to fail, since its UTF-8 bytes lie outside ASCII.
    EXPECT_FALSE(server::is_basic_latin("caf\xC3\xA9"));  // é
    EXPECT_FALSE(server::is_basic_latin("\xE2\x80\x9Cquoted\xE2\x80\x9D"));  // typographic quotes

    struct Case {
        const char* command;
        bool destructive;
    } cases[] = {
        {"DestroyWildDinos", true},
        {"destroyall Dodo_Character_BP_C", true},
        {"  DestroyStructures", true},
        {"admincheat DestroyWildDinos", true},
        {"cheat destroytribeid 123", true},
        {"KillPlayer 00021", true},
        {"ClearPlayerInventory 1 true true true", true},
        {"SaveWorld", false},
        {"SetTimeOfDay 12:00", false},
        {"Broadcast DestroyWildDinos tonight", false},
        {"admincheat SaveWorld", false},
        {"", false},
    };
    // The command word decides, in any letter case, after leading blanks and a cheat or admincheat
    // in front. Broadcast is harmless even when its text names a destructive command.
    for (const auto& c : cases) EXPECT_EQ(server::is_destructive(c.command), c.destructive) << c.command;
}

TEST(ConsoleText, CommonCommandsFillTheLine) {
    std::vector<std::string> lines;
    for (const auto& c : server::common_commands()) {
        lines.push_back(c.line);
        // rfind with position 0 tests for a beginning. The word runs to the first blank, so
        // "SetTimeOfDay 12:00" gives "SetTimeOfDay"; without a blank, find returns npos and substr
        // takes the whole line.
        EXPECT_EQ(c.label.rfind(c.line.substr(0, c.line.find(' ')), 0), 0u) << "the label begins with the command";
    }
    // "Broadcast " ends in a blank so that the message can be typed straight after it.
    EXPECT_EQ(lines, (std::vector<std::string>{"SaveWorld", "DestroyWildDinos", "SetTimeOfDay 12:00", "ListPlayers",
                                               "Broadcast "}));
    EXPECT_TRUE(server::is_destructive(server::common_commands()[1].line)) << "asks before it runs";
}

TEST(ConsoleText, HistoryKeepsTheLastFiftyWithoutRepeats) {
    CommandHistory h;
    // push() trims the command and returns whether it was added. Blanks alone are refused.
    EXPECT_FALSE(h.push("   "));
    EXPECT_TRUE(h.push(" SaveWorld "));
    EXPECT_FALSE(h.push("SaveWorld")) << "the same as the one before";
    EXPECT_TRUE(h.push("ListPlayers"));
    EXPECT_TRUE(h.push("SaveWorld")) << "not the one before: kept again";
    EXPECT_EQ(h.entries(), (std::vector<std::string>{"SaveWorld", "ListPlayers", "SaveWorld"}));

    // With the three entries from above this makes 63. The oldest 13 drop out, namely those three
    // and Cmd 0 to Cmd 9.
    for (int i = 0; i < 60; ++i) h.push("Cmd " + std::to_string(i));
    ASSERT_EQ(h.entries().size(), CommandHistory::LIMIT);
    EXPECT_EQ(h.entries().front(), "Cmd 10");
    EXPECT_EQ(h.entries().back(), "Cmd 59");

    // Loaded from a file: repeats and blanks out, the newest fifty.
    std::vector<std::string> file{"", "a", "a", "b"};
    for (int i = 0; i < 55; ++i) file.push_back("Cmd " + std::to_string(i));
    // The blank and the repeated "a" go first, which leaves 2 + 55 = 57 entries. Cutting the
    // oldest seven, "a", "b" and Cmd 0 to Cmd 4, makes Cmd 5 the first.
    const CommandHistory loaded(file);
    ASSERT_EQ(loaded.entries().size(), CommandHistory::LIMIT);
    EXPECT_EQ(loaded.entries().front(), "Cmd 5");
    EXPECT_EQ(CommandHistory({"", "a", "a", "b"}).entries(), (std::vector<std::string>{"a", "b"}));
}

TEST(ConsoleText, UpAndDownWalkTheHistory) {
    CommandHistory h({"one", "two", "three"});
    EXPECT_FALSE(h.down()) << "no walk yet";
    // The first Up of a walk keeps the text passed to it, and Down past the newest entry gives it
    // back. The texts passed by later Ups do not replace it, as "typed" below shows.
    EXPECT_EQ(h.up("typed"), "three");
    EXPECT_EQ(h.up("three"), "two");
    EXPECT_EQ(h.up("two"), "one");
    EXPECT_FALSE(h.up("one")) << "the oldest";
    EXPECT_EQ(h.down(), "two");
    EXPECT_EQ(h.down(), "three");
    EXPECT_EQ(h.down(), "typed") << "back to what was typed";
    EXPECT_FALSE(h.down());

    // Sending ends the walk: the next Up starts from the newest again.
    EXPECT_EQ(h.up(""), "three");
    EXPECT_EQ(h.up(""), "two");
    // The newest entry is "three", so "two" is no direct repeat and is added: one, two, three,
    // two. That is why the Ups below give "two" and then "three".
    h.push("two");
    EXPECT_EQ(h.up("x"), "two");
    EXPECT_EQ(h.up("x"), "three");
    // Ends the walk without adding anything, so the next Up starts at the newest entry again.
    h.end_walk();
    EXPECT_EQ(h.up(""), "two");

    CommandHistory empty;
    EXPECT_FALSE(empty.up("typed"));
    EXPECT_FALSE(empty.down());
}

}  // namespace
