/*
 * Tests the reader that turns INI text and a catalogue of offered keys into a map from key to
 * typed value. Each test feeds read_values a fixture file or a literal string and compares the
 * whole returned map, so an extra key fails as surely as a missing one. Together they fix three
 * things: which line supplies a key's value, which lines supply none, and whether a value becomes
 * a bool, a number or text. The last test builds its input from the catalogues themselves and so
 * follows any change to them.
 */
#include "ini/reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fixture.h"

namespace {

using ini::GAME_CONFIG_OPTIONS;
using ini::GAME_USER_SETTINGS_OPTIONS;
using ini::IniValue;
using ini::IniValues;
using ini::read_values;
using ini_test::fixture;
using namespace std::string_literals;

TEST(ReadValues, TypesEachValue) {
    const IniValues v = read_values(fixture("game_sections.ini"), GAME_CONFIG_OPTIONS);
    // The value's own spelling picks its type, not the key: true and false in any letter case give
    // a bool, a complete decimal number gives a double, and anything else stays text. That is why
    // 0x10 and yes are expected as strings.
    const IniValues expected{
        {"KillXPMultiplier", 2.5},           // the first line wins over the mod section's
        {"HarvestXPMultiplier", 300.0},
        {"CraftXPMultiplier", 1.0},
        {"GenericXPMultiplier", 1000.0},
        {"SpecialXPMultiplier", "0x10"s},
        {"bDisableFriendlyFire", true},
        {"bAutoPvETimer", false},
        {"bPvEAllowTribeWar", true},
        {"bUseCorpseLocator", 1.0},          // a number even for an on/off key
        {"bAllowSpeedLeveling", "yes"s},
    };
    EXPECT_EQ(expected, v);
}

TEST(ReadValues, WhichLineGivesTheValue) {
    struct Case {
        const char* what;
        const char* fixture;
        IniValues expected;
    };
    // Section headers do not separate keys, so the first line with a value wins across the whole
    // file. A line with nothing after "=" does not count as that first line, while one with blanks
    // after it does and gives the empty text.
    const Case cases[] = {
        {"first of two lines under two headers", "key_twice.ini", {{"MaxStructuresInRange", 100.0}}},
        {"an empty value is passed over, only blanks give the empty text", "blank_value.ini",
         {{"KillXPMultiplier", 4.0}, {"HarvestXPMultiplier", ""s}}},
        {"everything after the first \"=\"", "value_with_equals.ini", {{"KillXPMultiplier", "a=b=c"s}}},
        {"LF", "breaks_lf.ini", {{"KillXPMultiplier", 2.0}, {"HarvestXPMultiplier", 3.0}}},
        {"lone CR", "breaks_cr.ini", {{"KillXPMultiplier", 2.0}, {"HarvestXPMultiplier", 3.0}}},
        {"CR LF", "breaks_crlf.ini", {{"KillXPMultiplier", 2.0}, {"HarvestXPMultiplier", 3.0}}},
        {"mixed breaks", "breaks_mixed.ini", {{"KillXPMultiplier", 2.0}, {"HarvestXPMultiplier", 3.0}}},
        {"a byte-order mark is no part of the first key", "bom_first_line.ini",
         {{"KillXPMultiplier", 5.0}, {"HarvestXPMultiplier", 6.0}}},
        {"letter case, prefixes, comments", "near_misses.ini",
         {{"BossKillXPMultiplier", 7.0}, {"DinoTurretDamageMultiplier", 8.0}}},
        {"white space around key, \"=\" and value", "white_space.ini",
         {{"KillXPMultiplier", 2.0}, {"HarvestXPMultiplier", 3.0}, {"CraftXPMultiplier", 4.0},
          {"GenericXPMultiplier", "5 ; old comment"s}}},
        {"no catalogue key", "no_catalogue_keys.ini", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, read_values(fixture(c.fixture), GAME_CONFIG_OPTIONS)) << c.what;
}

TEST(ReadValues, TextsAreTheFilesOwnSpelling) {
    ini::IniTexts texts;
    // The byte-order mark and the blanks around key and value are dropped from both results. The
    // optional third argument receives the trimmed spelling, so 2.50 is the number 2.5 in the
    // values but stays "2.50" in the texts.
    const IniValues v = read_values("\xEF\xBB\xBF bAutoPvETimer = False \r\nbPvEAllowTribeWar=1\r\nKillXPMultiplier=2.50\r\n",
                                    GAME_CONFIG_OPTIONS, &texts);
    EXPECT_EQ(v, (IniValues{{"bAutoPvETimer", false}, {"bPvEAllowTribeWar", 1.0}, {"KillXPMultiplier", 2.5}}));
    EXPECT_EQ(texts, (ini::IniTexts{{"bAutoPvETimer", "False"}, {"bPvEAllowTribeWar", "1"}, {"KillXPMultiplier", "2.50"}}));
}

TEST(ReadValues, KeyWithABlankIsMatchedExactly) {
    EXPECT_EQ((IniValues{{"bPreventUpload Survivors", true}}),
              read_values(fixture("upload_blank.ini"), GAME_USER_SETTINGS_OPTIONS));
    // Here the spelling without the blank must give nothing, so blanks inside a key are neither
    // removed nor ignored when it is matched.
    EXPECT_EQ(IniValues{}, read_values(fixture("upload_no_blank.ini"), GAME_USER_SETTINGS_OPTIONS));
}

TEST(ReadValues, WholeKeyOnly) {
    const IniValues v = read_values("DisablePvPGamma=True\nTheMaxStructuresInRange=5\n", GAME_USER_SETTINGS_OPTIONS);
    EXPECT_EQ((IniValues{{"DisablePvPGamma", true}, {"TheMaxStructuresInRange", 5.0}}), v);
    // PvPGamma is the tail of DisablePvPGamma, so a search for the bare key text inside the line
    // would wrongly find it.
    EXPECT_EQ(0u, v.count("PvPGamma"));
}

TEST(ReadValues, EachCatalogueReadsOnlyItsOwnKeys) {
    // XPMultiplier is also the tail of KillXPMultiplier. Each catalogue must pick out its own keys
    // from the same text, and HarvestAmountMultiplier, which both offer, is read by both.
    const std::string text = "XPMultiplier=2\nKillXPMultiplier=3\nHarvestAmountMultiplier=4\n";
    EXPECT_EQ((IniValues{{"KillXPMultiplier", 3.0}, {"HarvestAmountMultiplier", 4.0}}),
              read_values(text, GAME_CONFIG_OPTIONS));
    EXPECT_EQ((IniValues{{"XPMultiplier", 2.0}, {"HarvestAmountMultiplier", 4.0}}),
              read_values(text, GAME_USER_SETTINGS_OPTIONS));
}

TEST(ReadValues, ValueKinds) {
    struct Case {
        const char* line;
        IniValue value;
    };
    // A number must fill the whole trimmed value: "5.", ".5" and "+2.5E-3" pass, while "1e", "1,5"
    // and "1_000" stay text. The words inf and nan are text too, although 1e309, too large for a
    // double, reads as infinity.
    const Case cases[] = {
        {"KillXPMultiplier=True", true},
        {"KillXPMultiplier=TRUE", true},
        {"KillXPMultiplier=False", false},
        {"KillXPMultiplier=  false  ", false},
        {"KillXPMultiplier=1", 1.0},
        {"KillXPMultiplier=5.", 5.0},
        {"KillXPMultiplier=.5", 0.5},
        {"KillXPMultiplier=+2.5E-3", 0.0025},
        {"KillXPMultiplier=-5", -5.0},
        {"KillXPMultiplier=1e309", std::numeric_limits<double>::infinity()},
        {"KillXPMultiplier=1e", "1e"s},
        {"KillXPMultiplier=1,5", "1,5"s},
        {"KillXPMultiplier=inf", "inf"s},
        {"KillXPMultiplier=nan", "nan"s},
        {"KillXPMultiplier=1_000", "1_000"s},
        {"KillXPMultiplier=\xEF\xBC\x92", "\xEF\xBC\x92"s},  // full-width 2
        {"KillXPMultiplier=truee", "truee"s},
        {"KillXPMultiplier=yes", "yes"s},
        {"KillXPMultiplier==", "="s},
        {"KillXPMultiplier=\t", ""s},
        {"KillXPMultiplier=\xE3\x80\x80", ""s},  // only an ideographic space
    };
    for (const auto& c : cases) {
        const IniValues v = read_values(c.line, GAME_CONFIG_OPTIONS);
        // ASSERT ends the test here when the key is missing, because at() on the next line would
        // throw without naming the case.
        ASSERT_EQ(1u, v.count("KillXPMultiplier")) << c.line;
        EXPECT_EQ(c.value, v.at("KillXPMultiplier")) << c.line;
    }
}

TEST(ReadValues, LinesThatGiveNoValue) {
    // None of these lines may leave even an empty entry in the map. The last two show that a lone
    // CR ends a line just as CR LF does: "KillXPMultiplier\r=5" is a line without "=" followed by
    // a line whose key is empty.
    const char* cases[] = {
        "",
        "KillXPMultiplier",
        "KillXPMultiplier=",
        "KillXPMultiplier=\r\n",
        ";KillXPMultiplier=5",
        "[KillXPMultiplier=5]",
        "KillXPMultiplier:5",
        "KillXPMultiplier\xE2\x80\x8B=5",  // zero-width space is part of the key
        "=KillXPMultiplier",
        "KillXPMulti\r\nplier=5",  // a key broken over two lines is no key
        "KillXPMultiplier\r=5",
    };
    for (const char* c : cases) EXPECT_EQ(IniValues{}, read_values(c, GAME_CONFIG_OPTIONS)) << c;
}

// A key in two sections of the catalogue has one entry that both rows use.
TEST(ReadValues, RepeatedCatalogueKeyHasOneEntry) {
    const IniValues v = read_values("bAutoPvETimer=True\n", GAME_CONFIG_OPTIONS);
    EXPECT_EQ((IniValues{{"bAutoPvETimer", true}}), v);
}

TEST(ReadValues, EveryKeyOfBothCatalogues) {
    for (ini::Catalogue c : {GAME_CONFIG_OPTIONS, GAME_USER_SETTINGS_OPTIONS}) {
        std::string text = "[Section]\r\n";
        std::size_t distinct = 0;
        IniValues expected;
        for (const auto& s : c) {
            for (const auto& o : s.options) {
                // Every option gets its own number, so a value stored under the wrong key shows
                // up. The counter also advances for a repeated key, which merely leaves a gap in
                // the numbers.
                const double n = static_cast<double>(++distinct);
                // emplace refuses a key that an earlier section already listed, so the text gets
                // one line per key and the expected map keeps the first number.
                if (expected.emplace(std::string(o.key), n).second)
                    text += std::string(o.key) + "=" + std::to_string(distinct) + "\r\n";
            }
        }
        // Later copies of every key: never read.
        text += text;
        EXPECT_EQ(expected, read_values(text, c));
    }
}

}  // namespace
