/*
 * Checks the two conversions between a stored launcher configuration and the texts the form
 * displays. Going in, form_texts fills absent members with fallbacks, turns a known map id into
 * its display name and puts a placeholder where mods are empty. Coming back,
 * config_from_form_texts undoes the map and placeholder steps and trims the mods. The last test
 * chains both directions, so a change to one conversion has to be matched in the other.
 */
#include "server_tab/server_form.h"

#include <gtest/gtest.h>

#include "server_tab/map_options.h"

namespace {

using core::DEFAULT_CONFIG;
using core::LauncherConfig;
using settings::LoadedConfig;
using server_tab::mods_placeholder;

TEST(MapTranslation, BothWaysExactlyAndFirstMatch) {
    // Requiring both directions for each row also keeps the table unambiguous: if two rows shared
    // an id but not a display name, one of them would fail here.
    for (const auto& o : server_tab::MAP_OPTIONS) {
        EXPECT_EQ(server_tab::map_display_name(o.map_id), o.display_name);
        EXPECT_EQ(server_tab::map_id_for(o.display_name), o.map_id);
    }
    struct Case {
        const char* what;
        std::string text;
    };
    // None of these is an id or a display name: they pass through unchanged.
    const Case unknown[] = {
        {"other case", "theisland_wp"},
        {"display name in other case", "Astraeos (astraeos_WP)"},
        {"display name with a blank more", "孤岛  (TheIsland_WP)"},
        {"display name with a trailing blank", "焦土 (ScorchedEarth_WP) "},
        {"id with a trailing blank", "TheIsland_WP "},
        {"empty", ""},
        {"modded map", "Svartalfheim_WP"},
    };
    for (const auto& c : unknown) {
        EXPECT_EQ(server_tab::map_display_name(c.text), c.text) << c.what;
        EXPECT_EQ(server_tab::map_id_for(c.text), c.text) << c.what;
    }
    // A display name is not an id and an id is not a display name.
    EXPECT_EQ(server_tab::map_id_for("TheIsland_WP"), "TheIsland_WP");
    EXPECT_EQ(server_tab::map_display_name("孤岛 (TheIsland_WP)"), "孤岛 (TheIsland_WP)");
}

TEST(FormTexts, AbsentMembersGiveTheFallbacksPresentOnesAreShownEvenEmpty) {
    const settings::LoadedConfig nothing;
    EXPECT_EQ(server_tab::form_texts(nothing),
              (core::LauncherConfig{"孤岛 (TheIsland_WP)", "DBB", "7777", "8888", "9999", "", "", "70",
                              std::string(mods_placeholder)}));

    // Every member counts as present here, so empty texts stay empty instead of becoming "DBB" or
    // "7777". Mods are the exception: present but empty still shows the placeholder.
    settings::LoadedConfig empty_texts = settings::loaded_from(core::LauncherConfig{});
    empty_texts.map = "ScorchedEarth_WP";
    EXPECT_EQ(server_tab::form_texts(empty_texts),
              (core::LauncherConfig{"焦土 (ScorchedEarth_WP)", "", "", "", "", "", "", "",
                              std::string(mods_placeholder)}));

    settings::LoadedConfig only_port;
    only_port.port = "27015";
    only_port.map = "Custom_WP";
    only_port.mods = " 1 ";
    // DEFAULT_CONFIG holds stored values, a map id and empty mods, so both must be overwritten to
    // match displayed texts. Mods of " 1 " keep their blanks on the way in; trimming happens only
    // on the way back.
    auto expected = core::DEFAULT_CONFIG;
    expected.map = "Custom_WP";
    expected.port = "27015";
    expected.mods = " 1 ";
    EXPECT_EQ(server_tab::form_texts(only_port), expected);
}

TEST(ConfigFromFormTexts, MapAndModsAreTranslatedTheRestIsTakenAsTyped) {
    struct Case {
        const char* what;
        std::string map, mods;
        std::string expected_map, expected_mods;
    };
    const std::string placeholder(mods_placeholder);
    // The last row fixes the order of steps: the text is compared with the placeholder before
    // trimming. Trimming first would turn " " + placeholder into an exact match and save "".
    const Case cases[] = {
        {"display name and placeholder", "焦土 (ScorchedEarth_WP)", placeholder, "ScorchedEarth_WP", ""},
        {"typed id, blanks around mods", "theisland_wp", " 12345,22333 ", "theisland_wp", "12345,22333"},
        {"blank after a comma stays", "孤岛 (TheIsland_WP)", "12345, 22333", "TheIsland_WP", "12345, 22333"},
        {"only blanks", "", "   ", "", ""},
        {"ideographic space and tabs", "", "\u3000\t12345\u3000\r\n", "", "12345"},
        {"placeholder plus a character", "", placeholder + "1", "", placeholder + "1"},
        {"placeholder with a blank before is trimmed but kept", "", " " + placeholder, "", placeholder},
    };
    for (const auto& c : cases) {
        // The seven middle texts carry blanks, a tab or nothing at all, so trimming applied to any
        // field but mods would show up.
        const core::LauncherConfig texts{c.map, " a ", " 1", "2 ", "", "p w", " ", "\t", c.mods};
        const auto config = server_tab::config_from_form_texts(texts);
        EXPECT_EQ(config, (core::LauncherConfig{c.expected_map, " a ", " 1", "2 ", "", "p w", " ", "\t",
                                          c.expected_mods}))
            << c.what;
    }
}

TEST(ConfigFromFormTexts, LoadedFileSurvivesTheForm) {
    // What a file held comes back unchanged through the form.
    const core::LauncherConfig file{"Valguero_WP", "晨曦 PvE", "7777", "27015", "27020", "", "x", "40",
                              "928102,931877"};
    // This holds because the mods have no outer blanks; " 1 " would come back as "1".
    EXPECT_EQ(server_tab::config_from_form_texts(server_tab::form_texts(settings::loaded_from(file))),
              file);
    // An untouched form filled from nothing must equal the defaults, which needs the placeholder
    // to turn back into empty mods.
    EXPECT_EQ(server_tab::config_from_form_texts(server_tab::form_texts(settings::LoadedConfig{})),
              core::DEFAULT_CONFIG);
}

}  // namespace
