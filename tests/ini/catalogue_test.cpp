/*
 * Pins the contents of two option tables, GAME_CONFIG_OPTIONS and GAME_USER_SETTINGS_OPTIONS,
 * against numbers and strings written out by hand. A Catalogue is walked as sections that hold
 * options; small helpers reduce it to counts, section sizes and titles for the shape tests, and
 * fetch one option by position for the sampled test. The remaining tests walk the tables directly
 * to check repeated keys, the form of keys and labels, and the overlap between the tables. No test
 * changes shared state, so their order does not matter. Adding, removing or moving an option means
 * updating the expected values here.
 */
#include "ini/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/text.h"

namespace {

using ini::Catalogue;
using ini::Default;
using ini::GAME_CONFIG_OPTIONS;
using ini::GAME_USER_SETTINGS_OPTIONS;

// numeric and on_off add up to options, since each option raises exactly one of them; options
// minus distinct is the number of surplus occurrences of repeated keys.
struct Counts {
    std::size_t sections = 0, options = 0, distinct = 0, numeric = 0, on_off = 0;
};

Counts count(Catalogue c) {
    Counts n;
    std::set<std::string_view> keys;
    n.sections = c.size();
    for (const auto& s : c) {
        // A default that is not a bool counts as numeric, so a further alternative in Default
        // would land there too.
        for (const auto& o : s.options) {
            ++n.options;
            // Inserting a key that is already in the set changes nothing, so a repeated key counts
            // once in distinct.
            keys.insert(o.key);
            (std::holds_alternative<bool>(o.default_val) ? n.on_off : n.numeric)++;
        }
    }
    n.distinct = keys.size();
    return n;
}

// Sizes in catalogue order, so moving an option between sections shows up even when the totals
// stay the same.
std::vector<std::size_t> section_sizes(Catalogue c) {
    std::vector<std::size_t> v;
    for (const auto& s : c) v.push_back(s.options.size());
    return v;
}

std::vector<std::string_view> titles(Catalogue c) {
    std::vector<std::string_view> v;
    for (const auto& s : c) v.push_back(s.title);
    return v;
}

// Positions count from 1: section 5, index 3 reads c[4].options[2]. Neither is checked, and 0
// would wrap to a huge index. The reference outlives the parameter c, so this relies on Catalogue
// being a view onto sections stored elsewhere.
const ini::Option& option(Catalogue c, std::size_t section, std::size_t index) {
    return c[section - 1].options[index - 1];
}

// The numbers cross-check each other: 91 + 20 = 111 options, the ten section sizes also sum to
// 111, and 111 - 108 = 3 matches the three repeated keys listed in RepeatedKeysAgree.
TEST(Catalogue, GameIniShape) {
    const Counts n = count(GAME_CONFIG_OPTIONS);
    EXPECT_EQ(10u, n.sections);
    EXPECT_EQ(111u, n.options);
    EXPECT_EQ(108u, n.distinct);
    EXPECT_EQ(91u, n.numeric);
    EXPECT_EQ(20u, n.on_off);
    EXPECT_EQ((std::vector<std::size_t>{12, 11, 9, 8, 8, 18, 11, 14, 4, 16}),
              section_sizes(GAME_CONFIG_OPTIONS));
    EXPECT_EQ((std::vector<std::string_view>{"经验倍率", "收获设置", "恐龙宝宝", "资源与消耗",
                                             "PVP设置", "恐龙属性", "玩家属性", "建筑与结构",
                                             "战利品", "其他设置"}),
              titles(GAME_CONFIG_OPTIONS));
}

// Here 45 + 41 = 86, the sizes sum to 86, and 86 - 83 again leaves three repeated keys.
TEST(Catalogue, GameUserSettingsShape) {
    const Counts n = count(GAME_USER_SETTINGS_OPTIONS);
    EXPECT_EQ(10u, n.sections);
    EXPECT_EQ(86u, n.options);
    EXPECT_EQ(83u, n.distinct);
    EXPECT_EQ(45u, n.numeric);
    EXPECT_EQ(41u, n.on_off);
    EXPECT_EQ((std::vector<std::size_t>{13, 13, 9, 9, 7, 8, 4, 4, 12, 7}),
              section_sizes(GAME_USER_SETTINGS_OPTIONS));
    EXPECT_EQ((std::vector<std::string_view>{"基础服务器设置", "游戏玩法设置", "玩家设置",
                                             "恐龙设置", "建筑设置", "聊天和消息设置",
                                             "安全和疾病设置", "世界和环境设置",
                                             "下载和上传设置", "自动设置"}),
              titles(GAME_USER_SETTINGS_OPTIONS));
}

TEST(Catalogue, SampledOptions) {
    struct Case {
        Catalogue catalogue;
        std::size_t section, index;
        std::string_view key, label;
        // Equality also compares which alternative is held, so an expected true does not match a
        // numeric 1.0.
        Default default_val;
    };
    const Case cases[] = {
        {GAME_CONFIG_OPTIONS, 1, 1, "KillXPMultiplier", "击杀经验倍率", 1.0},
        {GAME_CONFIG_OPTIONS, 5, 3, "IncreasePvPRespawnIntervalCheckPeriod", "PVP复活间隔检查周期", 300.0},
        {GAME_CONFIG_OPTIONS, 5, 8, "bPvEAllowTribeWar", "允许部落战", true},
        {GAME_CONFIG_OPTIONS, 6, 2, "PerLevelStatsMultiplier_DinoWild[0]", "野生恐龙生命", 1.0},
        {GAME_CONFIG_OPTIONS, 6, 18, "PerLevelStatsMultiplier_DinoTamedAdd[5]", "驯服恐龙近战伤害加成", 0.0},
        {GAME_CONFIG_OPTIONS, 8, 12, "MaxStructuresInRange", "范围内最大建筑数", 10500.0},
        {GAME_CONFIG_OPTIONS, 9, 1, "SupplyCrateLootQualityMultiplier", "空投箱战利品质量", 1.0},
        {GAME_CONFIG_OPTIONS, 9, 3, "bDisableLootCrates", "禁用战利品箱", false},
        {GAME_CONFIG_OPTIONS, 10, 16, "bDisableTemperatureEffects", "禁用温度效果", false},
        {GAME_USER_SETTINGS_OPTIONS, 1, 1, "DifficultyOffset", "难度偏移", 0.2},
        {GAME_USER_SETTINGS_OPTIONS, 1, 9, "MaxTamedDinos_SoftTameLimit_CountdownForDeletionDuration",
         "软限制删除倒计时", 604800.0},
        {GAME_USER_SETTINGS_OPTIONS, 4, 7, "DisableImprintDinoBuff", "禁用恐龙印记buff", false},
        {GAME_USER_SETTINGS_OPTIONS, 9, 9, "bPreventUpload Survivors", "阻止上传幸存者", false},
        {GAME_USER_SETTINGS_OPTIONS, 10, 5, "EnablePvPGamma", "启用PVP伽马", true},
        {GAME_USER_SETTINGS_OPTIONS, 10, 7, "PreventOfflinePvPInterval", "防止离线PVP间隔", 30.0},
    };
    for (const auto& c : cases) {
        // The lookup is by position, not by key, so inserting an option ahead of a sampled one in
        // its section fails that case.
        const auto& o = option(c.catalogue, c.section, c.index);
        EXPECT_EQ(c.key, o.key) << c.key;
        EXPECT_EQ(c.label, o.label) << c.key;
        EXPECT_EQ(c.default_val, o.default_val) << c.key;
    }
}

// A key in two sections has the same label and default in both, and the
// later one is in the section the lead names.
TEST(Catalogue, RepeatedKeysAgree) {
    struct Case {
        Catalogue catalogue;
        std::set<std::string_view> keys;
        std::string_view later_section;
    };
    const Case cases[] = {
        {GAME_CONFIG_OPTIONS, {"bDisableFriendlyFire", "bAutoPvETimer", "bPvEAllowTribeWar"}, "其他设置"},
        {GAME_USER_SETTINGS_OPTIONS,
         {"AutoSavePeriodMinutes", "RCONServerGameLogBuffer", "KickIdlePlayersPeriod"}, "自动设置"},
    };
    for (const auto& c : cases) {
        // Each key maps to its places in catalogue order, so where[0] is the earlier section and
        // where[1] the later one. The pointers refer to the catalogue's own options, not to
        // copies.
        std::map<std::string_view, std::vector<std::pair<std::string_view, const ini::Option*>>> seen;
        for (const auto& s : c.catalogue)
            for (const auto& o : s.options) seen[o.key].push_back({s.title, &o});
        std::set<std::string_view> repeated;
        for (const auto& [key, where] : seen) {
            if (where.size() < 2) continue;
            repeated.insert(key);
            // With shorter lists skipped above, both indexes below are in range. A third
            // occurrence would escape the pairwise comparison, so it ends the test instead.
            ASSERT_EQ(2u, where.size()) << key;
            EXPECT_EQ(where[0].second->label, where[1].second->label) << key;
            EXPECT_EQ(where[0].second->default_val, where[1].second->default_val) << key;
            EXPECT_EQ(c.later_section, where[1].first) << key;
        }
        // The whole set is compared, so a newly repeated key fails just as one that stops
        // repeating does.
        EXPECT_EQ(c.keys, repeated);
    }
}

TEST(Catalogue, KeysAndLabelsAreClean) {
    for (Catalogue c : {GAME_CONFIG_OPTIONS, GAME_USER_SETTINGS_OPTIONS}) {
        for (const auto& s : c) {
            EXPECT_TRUE(platform::is_valid_utf8(s.title));
            for (const auto& o : s.options) {
                EXPECT_FALSE(o.key.empty());
                // In an ini line the first '=' ends the key, so a key containing one could not be
                // read back whole.
                EXPECT_EQ(std::string_view::npos, o.key.find('=')) << o.key;
                // Only the two ends are checked. A space inside a key is allowed: "bPreventUpload
                // Survivors" is one of the sampled keys.
                EXPECT_NE(' ', o.key.front()) << o.key;
                EXPECT_NE(' ', o.key.back()) << o.key;
                EXPECT_FALSE(o.label.empty()) << o.key;
                EXPECT_TRUE(platform::is_valid_utf8(o.label)) << o.key;
            }
        }
    }
}

// The first loop must finish before the second, which looks each key up in the completed game set.
// Sets drop repeats and ignore order, so only membership matters, and an unexpected shared key
// fails as well as a lost one.
TEST(Catalogue, KeysSharedByBothCatalogues) {
    std::set<std::string_view> game, user, both;
    for (const auto& s : GAME_CONFIG_OPTIONS)
        for (const auto& o : s.options) game.insert(o.key);
    for (const auto& s : GAME_USER_SETTINGS_OPTIONS)
        for (const auto& o : s.options)
            if (game.count(o.key)) both.insert(o.key);
    EXPECT_EQ((std::set<std::string_view>{"CraftingSkillBonusMultiplier", "HarvestAmountMultiplier",
                                          "HarvestHealthMultiplier", "ItemStackSizeMultiplier",
                                          "ResourcesRespawnPeriodMultiplier",
                                          "SupplyCrateLootQualityMultiplier", "bAllowSpeedLeveling",
                                          "bAllowFlyerSpeedLeveling"}),
              both);
}

}  // namespace
