/*
 * Tests the rewriting of INI text: rewrite_lines replaces the values of the keys in a map, turns
 * every line break into CR LF and leaves the other lines' content alone. Most cases go through one
 * helper that compares the full output text and the number of replaced lines, so an unwanted
 * change anywhere in the file fails. The last test also passes a section and a list of keys that
 * may be added, and checks the number of added lines separately.
 */
#include "ini/writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fixture.h"

namespace {

using ini::ConfigDict;
using ini::rewrite_lines;
using ini::WholeNumber;
using ini_test::fixture;
using namespace std::string_literals;

// One rewrite with its expected outcome. The count is of lines, not keys, so a key that stands on
// two lines counts twice.
struct Case {
    const char* what;
    std::string input;
    ConfigDict values;
    std::string output;
    long long count;
};

void check(const Case& c) {
    const auto r = rewrite_lines(c.input, c.values);
    EXPECT_EQ(c.output, r.text) << c.what;
    EXPECT_EQ(c.count, r.count) << c.what;
}

TEST(RewriteLines, KeepsEverythingButTheOfferedKeys) {
    const ConfigDict values{
        {"KillXPMultiplier", WholeNumber{"5"}},
        {"bDisableFriendlyFire", "false"s},
        {"SpecialXPMultiplier", 0.2},
        {"NotInTheFile", WholeNumber{"1"}},
    };
    // The count of 4 is made up of KillXPMultiplier in both sections, SpecialXPMultiplier and
    // bDisableFriendlyFire. Unlike the reader, which takes only the first line of a key, the
    // writer changes every one. NotInTheFile adds nothing to text or count.
    check({"sections, comments, mod section, keys not offered", fixture("game_sections.ini"), values,
           "[/Script/ShooterGame.ShooterGameMode]\r\n"
           "; 经验 settings kept by hand\r\n"
           "KillXPMultiplier=5\r\n"
           "HarvestXPMultiplier=300\r\n"
           "CraftXPMultiplier=1.000000\r\n"
           "GenericXPMultiplier=1e3\r\n"
           "SpecialXPMultiplier=0.2\r\n"
           "bDisableFriendlyFire=false\r\n"
           "bAutoPvETimer=FALSE\r\n"
           "bPvEAllowTribeWar=tRuE\r\n"
           "bUseCorpseLocator=1\r\n"
           "bAllowSpeedLeveling=yes\r\n"
           "ConfigOverrideItemMaxQuantity=(ItemClassString=\"PrimalItemResource_Stone_C\",Quantity=(MaxItemQuantity=500))\r\n"
           "\r\n"
           "[ModSection.Private]\r\n"
           "KillXPMultiplier=5\r\n"
           "SomeModSetting=abc\r\n",
           4});
}

TEST(RewriteLines, LineShapes) {
    const ConfigDict kill{{"KillXPMultiplier", 2.0}};
    // A matching line is rebuilt as its leading white space, the key, "=" and the new value.
    // Blanks around "=" and a comment after the old value are lost, while a line that doesn't
    // match keeps everything but its break. Keys are compared whole and with their letter case.
    const Case cases[] = {
        {"a key on two lines: both, counted twice", fixture("key_twice.ini"),
         {{"MaxStructuresInRange", WholeNumber{"7"}}},
         "[First]\r\nMaxStructuresInRange=7\r\n[Second]\r\nMaxStructuresInRange=7\r\n", 2},
        {"nothing after \"=\" and only blanks after \"=\"", fixture("blank_value.ini"),
         {{"KillXPMultiplier", 0.5}, {"HarvestXPMultiplier", ""s}},
         "KillXPMultiplier=0.5\r\nKillXPMultiplier=0.5\r\nHarvestXPMultiplier=\r\n", 3},
        {"a value holding \"=\" is replaced whole", fixture("value_with_equals.ini"), kill,
         "KillXPMultiplier=2.0\r\n", 1},
        {"leading white space kept; blanks around \"=\" and the old comment go", fixture("white_space.ini"),
         {{"KillXPMultiplier", 2.0}, {"HarvestXPMultiplier", 3.0}, {"CraftXPMultiplier", 4.0},
          {"GenericXPMultiplier", WholeNumber{"5"}}},
         "  KillXPMultiplier=2.0\r\n\tHarvestXPMultiplier=3.0\r\n\u00a0CraftXPMultiplier=4.0\r\n"
         "  GenericXPMultiplier=5\r\n",
         4},
        {"letter case, prefixes and comments are other keys", fixture("near_misses.ini"),
         {{"KillXPMultiplier", 2.0}, {"TurretDamageMultiplier", 2.0}, {"CraftXPMultiplier", 2.0},
          {"GenericXPMultiplier", 2.0}},
         fixture("near_misses.ini"), 0},
        {"a byte-order mark stays and is no part of the first key", fixture("bom_first_line.ini"),
         {{"KillXPMultiplier", 2.0}, {"HarvestXPMultiplier", 3.0}},
         "\xEF\xBB\xBFKillXPMultiplier=2.0\r\nHarvestXPMultiplier=3.0\r\n", 2},
        {"the key with a blank, not the one without", fixture("upload_blank.ini"),
         {{"bPreventUpload Survivors", "false"s}},
         "[ServerSettings]\r\nbPreventUploadSurvivors=True\r\nbPreventUpload Survivors=false\r\n", 1},
        {"no key of the map: only the breaks change", fixture("no_catalogue_keys.ini"), kill,
         "[SessionSettings]\r\nSessionName=My Server\r\nPort=7777\r\n", 0},
        {"empty text", "", kill, "", 0},
        {"empty map", "A=1\nB=2", {}, "A=1\r\nB=2", 0},
        {"an empty key when the map holds one", " \t=5\nx=1\n", {{"", "v"s}}, " \t=v\r\nx=1\r\n", 1},
        {"no \"=\": never a key line", "KillXPMultiplier\n", kill, "KillXPMultiplier\r\n", 0},
        {"a key broken over two lines", "KillXP\nMultiplier=1\rKillXPMultiplier\r\n=1", kill,
         "KillXP\r\nMultiplier=1\r\nKillXPMultiplier\r\n=1", 0},
        {"a lone CR before LF at the end", "KillXPMultiplier=1\r\r\n", kill, "KillXPMultiplier=2.0\r\n\r\n", 1},
    };
    for (const auto& c : cases) check(c);
}

TEST(RewriteLines, LineBreaksBecomeCrLf) {
    const ConfigDict kill{{"KillXPMultiplier", WholeNumber{"9"}}};
    const ConfigDict harvest{{"HarvestXPMultiplier", WholeNumber{"9"}}};
    for (const char* name : {"breaks_lf.ini", "breaks_cr.ini", "breaks_crlf.ini"}) {
        // The last line has no break: kept so unless it is rewritten.
        check({name, fixture(name), kill,
               "[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=9\r\nOther=1\r\nHarvestXPMultiplier=3", 1});
        // HarvestXPMultiplier is on the last line, which has no break. Rewriting it adds CR LF,
        // whereas the case above leaves that line untouched and without one.
        check({name, fixture(name), harvest,
               "[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=2\r\nOther=1\r\nHarvestXPMultiplier=9\r\n", 1});
    }
    // An empty map still normalises the breaks, with a count of 0.
    check({"mixed", fixture("breaks_mixed.ini"), {},
           "[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=2\r\nOther=1\r\nHarvestXPMultiplier=3\r\n", 0});
}

TEST(RewriteLines, ValueForms) {
    struct Form {
        ini::ConfigValue value;
        const char* text;
    };
    // A WholeNumber is written digit for digit, so 25 digits survive that no double could hold
    // exactly. A double takes its short form and always shows that it is one: 2.0 keeps its ".0"
    // and 0.00001 becomes 1e-05. Text goes in unchanged, with its blanks, and "1e5" is not
    // reformatted.
    const Form forms[] = {
        {WholeNumber{"5"}, "5"},
        {WholeNumber{"-3"}, "-3"},
        {WholeNumber{"1234567890123456789012345"}, "1234567890123456789012345"},
        {2.0, "2.0"},
        {0.2, "0.2"},
        {0.00001, "1e-05"},
        {1.5e16, "1.5e+16"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {"true"s, "true"},
        {""s, ""},
        {" spaced text "s, " spaced text "},
        {"1e5"s, "1e5"},
    };
    for (const auto& f : forms) {
        // The indent before the key stays, while the blanks around "=" and the trailing "; was"
        // disappear with the old value.
        check({f.text, "  KillXPMultiplier = 1.000000 ; was\n", {{"KillXPMultiplier", f.value}},
               "  KillXPMultiplier="s + f.text + "\r\n", 1});
    }
}

}  // namespace

namespace {

TEST(RewriteLines, AddsMissingKeysAtTheEndOfTheirSection) {
    const ConfigDict values{{"KillXPMultiplier", 2.0}, {"bAutoPvETimer", "true"s}, {"HarvestXPMultiplier", 3.0}};
    // Written in lower case on purpose. The first case's header has capitals and must still be
    // found, so section names match in any letter case, unlike keys. A header already in the file
    // keeps its spelling; a new one is written as given here.
    const std::string_view game = "/script/shootergame.shootergamemode";
    struct AddCase {
        const char* what;
        std::string input;
        // A key is added only when it is listed here, the map has a value for it and no line in
        // any section holds it. HarvestXPMultiplier is in the map but in none of these lists, so
        // it never appears in an output.
        std::vector<std::string> may_add;
        std::string output;
        long long count, added;
    } cases[] = {
        {"after the section's last line, before the blank line and the next header",
         "[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=1\r\n; mine\r\n\r\n[Other]\r\nX=1\r\n",
         {"bAutoPvETimer", "KillXPMultiplier"},
         "[/Script/ShooterGame.ShooterGameMode]\r\nKillXPMultiplier=2.0\r\n; mine\r\nbAutoPvETimer=true\r\n\r\n"
         "[Other]\r\nX=1\r\n",
         1, 1},
        {"only keys allowed to be added", "[/script/shootergame.shootergamemode]\nKillXPMultiplier=1", {},
         "[/script/shootergame.shootergamemode]\r\nKillXPMultiplier=2.0\r\n", 1, 0},
        {"the section's last line had no break", "[/script/shootergame.shootergamemode]\r\nX=1",
         {"KillXPMultiplier", "bAutoPvETimer"},
         "[/script/shootergame.shootergamemode]\r\nX=1\r\nKillXPMultiplier=2.0\r\nbAutoPvETimer=true\r\n", 0, 2},
        {"a key in another section counts as there", "[Mod]\r\nbAutoPvETimer=False\r\n", {"bAutoPvETimer"},
         "[Mod]\r\nbAutoPvETimer=true\r\n", 1, 0},
        {"no such section: a new one at the end", "[ServerSettings]\r\nA=1", {"bAutoPvETimer"},
         "[ServerSettings]\r\nA=1\r\n\r\n[/script/shootergame.shootergamemode]\r\nbAutoPvETimer=true\r\n", 0, 1},
        {"an empty file", "", {"bAutoPvETimer"}, "[/script/shootergame.shootergamemode]\r\nbAutoPvETimer=true\r\n", 0, 1},
        {"a file of only a byte-order mark", "\xEF\xBB\xBF", {"bAutoPvETimer"},
         "\xEF\xBB\xBF[/script/shootergame.shootergamemode]\r\nbAutoPvETimer=true\r\n", 0, 1},
        {"the first of two sections of that name", "[/script/shootergame.shootergamemode]\r\nA=1\r\n[B]\r\n"
         "[/script/shootergame.shootergamemode]\r\nC=1\r\n", {"bAutoPvETimer"},
         "[/script/shootergame.shootergamemode]\r\nA=1\r\nbAutoPvETimer=true\r\n[B]\r\n"
         "[/script/shootergame.shootergamemode]\r\nC=1\r\n", 0, 1},
        {"a key the map lacks is not added", "", {"NotInTheMap"}, "", 0, 0},
    };
    for (const auto& c : cases) {
        // count and added never cover the same line: in the first case KillXPMultiplier is allowed
        // to be added but already present, so it is replaced and counted once, and only
        // bAutoPvETimer raises added.
        const auto r = rewrite_lines(c.input, values, {game, c.may_add});
        EXPECT_EQ(r.text, c.output) << c.what;
        EXPECT_EQ(r.count, c.count) << c.what;
        EXPECT_EQ(r.added, c.added) << c.what;
    }
}

}  // namespace
