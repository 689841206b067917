/*
 * Covers the hosting settings as clock text, as a JSON object and as the "hosting" member of a
 * larger settings text. Times are held as minutes after midnight, with an empty optional for no
 * daily restart. Reading falls back to defaults member by member, while writing into a text that
 * is not a JSON object is refused, so that its content is not lost.
 */
#include "settings/hosting_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using settings::HostingSettings;

TEST(HostingSettings, ClockTimes) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    // 4:30 is 4 * 60 + 30 = 270. Blanks around the time, a one-digit hour and the full-width colon
    // are accepted; minutes need two digits, signs are refused, and 23:59 (1439) is the last valid
    // time.
    const std::vector<Case> cases{
        {"04:30", 270}, {"4:30", 270},          {" 23:59 ", 1439},      {"00:00", 0},
        {"04：30", 270}, {"24:00", std::nullopt}, {"12:60", std::nullopt}, {"4:3", std::nullopt},
        {"0430", std::nullopt}, {"", std::nullopt}, {"-1:30", std::nullopt}, {"关闭", std::nullopt},
        {"+4:30", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::parse_clock_time(c.text), c.minutes) << c.text;
    EXPECT_EQ(settings::clock_time_text(270), "04:30");
    EXPECT_EQ(settings::clock_time_text(0), "00:00");
}

TEST(HostingSettings, JsonBothWaysAndLenientReading) {
    const HostingSettings s{270, true, 7};
    EXPECT_EQ(settings::hosting_from_json(settings::hosting_to_json(s)), s);
    // No daily restart is written as null rather than left out, and the default for keep_backups
    // is 20.
    EXPECT_EQ(settings::hosting_to_json({}).dump(), R"({"auto_update":false,"daily_restart":null,"keep_backups":20})");

    struct Case {
        const char* what;
        const char* json;
        HostingSettings s;
    };
    // Each member is judged alone: in "bad time" the restart is dropped but auto_update stays
    // true. A keep_backups of 0 or 2.5 is replaced by the default 20, not clamped or rounded.
    const std::vector<Case> cases{
        {"missing members", "{}", {}},
        {"wrong kinds", R"({"daily_restart":430,"auto_update":"yes","keep_backups":"5"})", {}},
        {"bad time", R"({"daily_restart":"25:00","auto_update":true})", {std::nullopt, true, 20}},
        {"keep out of range", R"({"keep_backups":0})", {}},
        {"keep as a fraction", R"({"keep_backups":2.5})", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::hosting_from_json(nlohmann::json::parse(c.json)), c.s) << c.what;
}

TEST(HostingSettings, TheFileKeepsWhatElseItHolds) {
    const std::string old = "{\"auto_restart\": true, \"hosting\": {\"x\": 1}, \"window\": {\"w\": 900}}";
    const auto text = settings::file_text_with_hosting(old, {60, false, 20});
    ASSERT_TRUE(text);
    const auto doc = nlohmann::json::parse(*text);
    EXPECT_EQ(doc["auto_restart"], true);
    EXPECT_EQ(doc["window"]["w"], 900);
    // 60 minutes is written with both parts padded to two digits.
    EXPECT_EQ(doc["hosting"]["daily_restart"], "01:00");
    EXPECT_EQ(settings::hosting_from_file_text(*text), (HostingSettings{60, false, 20}));
    EXPECT_NE(text->find("\r\n"), std::string::npos);
    // A doubled CR would show that line breaks had been converted twice.
    EXPECT_EQ(text->find("\r\r"), std::string::npos);
    for (std::size_t i = 0; i < text->size(); ++i) {
        if ((*text)[i] == '\n') {
            EXPECT_EQ((*text)[i - 1], '\r') << "every break is CR LF";
        }
    }

    // Empty or blank text counts as a new file, so writing succeeds; the broken texts below give
    // no result.
    EXPECT_TRUE(settings::file_text_with_hosting("", {})) << "no file yet";
    EXPECT_TRUE(settings::file_text_with_hosting(" \r\n", {}));
    EXPECT_FALSE(settings::file_text_with_hosting("{\"a\": ", {})) << "a broken file is not overwritten";
    EXPECT_FALSE(settings::file_text_with_hosting("[1, 2]", {}));
    EXPECT_EQ(settings::hosting_from_file_text("{\"hosting\": "), HostingSettings{});
    EXPECT_EQ(settings::hosting_from_file_text("[]"), HostingSettings{});
}

}  // namespace
