/*
 * Holds two constant option tables, one for Game.ini and one for GameUserSettings.ini. Option
 * arrays are gathered into section arrays, and the two exported spans point at those, so a reader
 * goes from span to section to option without a copy. build_rows walks that path and makes one row
 * per option, using the default as the current value when the file lacks the key. Order matters:
 * rows are built as written here, and for a key that stands twice in one catalogue gather_values
 * keeps the later row's value.
 */
#include "ini/catalogue.h"

namespace ini {
namespace {

// Game.ini

constexpr Option game_1[] = {
    {"KillXPMultiplier", "击杀经验倍率", 1.0},
    {"HarvestXPMultiplier", "收获经验倍率", 1.0},
    {"CraftXPMultiplier", "制作经验倍率", 1.0},
    {"GenericXPMultiplier", "通用经验倍率", 1.0},
    {"SpecialXPMultiplier", "特殊经验倍率", 1.0},
    {"ExplorerNoteXPMultiplier", "探索笔记经验倍率", 1.0},
    {"BossKillXPMultiplier", "BOSS击杀经验倍率", 1.0},
    {"AlphaKillXPMultiplier", "阿尔法击杀经验倍率", 1.0},
    {"WildKillXPMultiplier", "野生恐龙击杀经验倍率", 1.0},
    {"CaveKillXPMultiplier", "洞穴击杀经验倍率", 1.0},
    {"TamedKillXPMultiplier", "驯服恐龙击杀经验倍率", 1.0},
    {"UnclaimedKillXPMultiplier", "无主击杀经验倍率", 1.0},
};

// Whole defaults need their ".0": an int such as 1 converts to neither bool nor double without
// narrowing, so std::variant<bool, double> does not accept it.
constexpr Option game_2[] = {
    {"DinoHarvestingDamageMultiplier", "恐龙收获伤害倍率", 1.0},
    {"PlayerHarvestingDamageMultiplier", "玩家收获伤害倍率", 1.0},
    {"CropGrowthSpeedMultiplier", "农作物生长速度", 1.0},
    {"CropDecaySpeedMultiplier", "农作物腐烂速度", 1.0},
    {"LayEggIntervalMultiplier", "下蛋间隔", 1.0},
    {"PoopIntervalMultiplier", "排便间隔", 1.0},
    {"CustomRecipeEffectivenessMultiplier", "自定义配方效果", 1.0},
    {"CustomRecipeSkillMultiplier", "自定义配方技能", 1.0},
    {"CraftingSkillBonusMultiplier", "制作技能奖励", 1.0},
    {"HarvestAmountMultiplier", "收获资源倍率", 1.0},
    {"HarvestHealthMultiplier", "收获生命倍率", 1.0},
};

// The span in game_sections takes its length from the array, so a row can be added or dropped here
// with no count to update.
constexpr Option game_3[] = {
    {"BabyMatureSpeedMultiplier", "宝宝成熟速度", 1.0},
    {"BabyImprintingStatScaleMultiplier", "宝宝印记属性缩放", 1.0},
    {"EggHatchSpeedMultiplier", "蛋孵化速度", 1.0},
    {"BabyFoodConsumptionSpeedMultiplier", "宝宝食物消耗速度", 1.0},
    {"MatingIntervalMultiplier", "交配间隔", 1.0},
    {"BabyCuddleIntervalMultiplier", "宝宝抚摸间隔", 1.0},
    {"BabyCuddleGracePeriodMultiplier", "宝宝抚摸宽限期", 1.0},
    {"BabyCuddleLoseImprintQualitySpeedMultiplier", "宝宝印记减少速度", 1.0},
    {"BabyAgeSpeedMultiplier", "宝宝成长速度", 1.0},
};

// ResourcesRespawnPeriodMultiplier and ItemStackSizeMultiplier stand in user_2 too. That is the
// other catalogue, and build_rows links rows only within the one it is given, so the two files
// keep separate values.
constexpr Option game_4[] = {
    {"GlobalSpoilingTimeMultiplier", "全局腐烂时间倍率", 1.0},
    {"GlobalItemDecompositionTimeMultiplier", "全局物品分解时间", 1.0},
    {"GlobalCorpseDecompositionTimeMultiplier", "全局尸体分解时间", 1.0},
    {"FuelConsumptionIntervalMultiplier", "燃料消耗间隔", 1.0},
    {"ResourceNoReplenishRadiusPlayers", "玩家资源不刷新半径", 1.0},
    {"ResourceNoReplenishRadiusStructures", "建筑资源不刷新半径", 1.0},
    {"ResourcesRespawnPeriodMultiplier", "资源刷新周期", 1.0},
    {"ItemStackSizeMultiplier", "物品堆叠倍率", 1.0},
};

// bDisableFriendlyFire, bAutoPvETimer and bPvEAllowTribeWar come again in game_10, where
// build_rows links them to the rows made here. Keep the defaults of each pair equal: for a file
// without the key, the two rows would otherwise be built with different values.
constexpr Option game_5[] = {
    {"PvPZoneStructureDamageMultiplier", "PVP区域建筑伤害", 1.0},
    {"StructureDamageRepairCooldown", "建筑伤害修复冷却", 1.0},
    {"IncreasePvPRespawnIntervalCheckPeriod", "PVP复活间隔检查周期", 300.0},
    {"IncreasePvPRespawnIntervalMultiplier", "PVP复活间隔倍数", 1.0},
    {"IncreasePvPRespawnIntervalBaseAmount", "PVP复活间隔基础值", 60.0},
    {"bDisableFriendlyFire", "禁用友军伤害", false},
    {"bAutoPvETimer", "自动PVE计时器", false},
    {"bPvEAllowTribeWar", "允许部落战", true},
};

// The bracketed number is part of the key's text, not an index the code evaluates: build_rows
// looks up "PerLevelStatsMultiplier_DinoWild[0]" as a whole. A file that sets only [0] therefore
// leaves the row for [1] at its default of 1.0.
constexpr Option game_6[] = {
    {"DinoTurretDamageMultiplier", "恐龙炮台伤害", 1.0},
    {"PerLevelStatsMultiplier_DinoWild[0]", "野生恐龙生命", 1.0},
    {"PerLevelStatsMultiplier_DinoWild[1]", "野生恐龙耐力", 1.0},
    {"PerLevelStatsMultiplier_DinoWild[2]", "野生恐龙氧气", 1.0},
    {"PerLevelStatsMultiplier_DinoWild[3]", "野生恐龙食物", 1.0},
    {"PerLevelStatsMultiplier_DinoWild[4]", "野生恐龙重量", 1.0},
    {"PerLevelStatsMultiplier_DinoWild[5]", "野生恐龙近战伤害", 1.0},
    {"PerLevelStatsMultiplier_DinoWild[6]", "野生恐龙移动速度", 1.0},
    {"PerLevelStatsMultiplier_DinoWild[7]", "野生恐龙眩晕", 1.0},
    {"PerLevelStatsMultiplier_DinoTamed[0]", "驯服恐龙生命", 1.0},
    {"PerLevelStatsMultiplier_DinoTamed[1]", "驯服恐龙耐力", 1.0},
    {"PerLevelStatsMultiplier_DinoTamed[2]", "驯服恐龙氧气", 1.0},
    {"PerLevelStatsMultiplier_DinoTamed[3]", "驯服恐龙食物", 1.0},
    {"PerLevelStatsMultiplier_DinoTamed[4]", "驯服恐龙重量", 1.0},
    {"PerLevelStatsMultiplier_DinoTamed[5]", "驯服恐龙近战伤害", 1.0},
    {"PerLevelStatsMultiplier_DinoTamed[6]", "驯服恐龙移动速度", 1.0},
    {"PerLevelStatsMultiplier_DinoTamed[7]", "驯服恐龙眩晕", 1.0},
    {"PerLevelStatsMultiplier_DinoTamedAdd[5]", "驯服恐龙近战伤害加成", 0.0},
};

// Defaults are not uniform within the bracketed keys: [0] to [7] start at 1.0 but [8] at 0.0, so a
// copied line needs its default checked.
constexpr Option game_7[] = {
    {"PerLevelStatsMultiplier_Player[0]", "玩家生命", 1.0},
    {"PerLevelStatsMultiplier_Player[1]", "玩家耐力", 1.0},
    {"PerLevelStatsMultiplier_Player[2]", "玩家氧气", 1.0},
    {"PerLevelStatsMultiplier_Player[3]", "玩家食物", 1.0},
    {"PerLevelStatsMultiplier_Player[4]", "玩家重量", 1.0},
    {"PerLevelStatsMultiplier_Player[5]", "玩家近战伤害", 1.0},
    {"PerLevelStatsMultiplier_Player[6]", "玩家移动速度", 1.0},
    {"PerLevelStatsMultiplier_Player[7]", "玩家制作速度", 1.0},
    {"PerLevelStatsMultiplier_Player[8]", "玩家生命值加成", 0.0},
    {"OverrideMaxExperiencePointsPlayer", "玩家最大经验上限", 0.0},
    {"OverrideMaxExperiencePointsDino", "恐龙最大经验上限", 0.0},
};

// MaxStructuresInRange is a different key from TheMaxStructuresInRange in user_1, though both have
// the same label and the default 10500.0. Keys are compared exactly, so neither can stand in for
// the other.
constexpr Option game_8[] = {
    {"StructureDamageMultiplier", "建筑伤害倍率", 1.0},
    {"StructureResistanceMultiplier", "建筑抗性倍率", 1.0},
    {"TurretDamageMultiplier", "炮台伤害倍率", 1.0},
    {"TurretDamageMultiplierDinoRiders", "炮台对骑乘恐龙伤害", 1.0},
    {"TurretDamageMultiplierDinoWild", "炮台对野生恐龙伤害", 1.0},
    {"TurretDamageMultiplierTamedDinos", "炮台对驯服恐龙伤害", 1.0},
    {"bAutoDestroyStructures", "自动销毁过期建筑", false},
    {"AutoDestroyStructuresFastDecayDelaySeconds", "快速衰减延迟", 0.0},
    {"AutoDestroyStructuresFastDecayDurationSeconds", "快速衰减持续时间", 0.0},
    {"AutoDestroyStructuresDecayDelaySeconds", "衰减延迟", 0.0},
    {"AutoDestroyStructuresDecayDurationSeconds", "衰减持续时间", 0.0},
    {"MaxStructuresInRange", "范围内最大建筑数", 10500.0},
    {"bAllowStructurePickup", "允许拾取建筑", true},
    {"StructurePickupAfterDamageDelaySeconds", "建筑拾取延迟时间", 600.0},
};

// SupplyCrateLootQualityMultiplier has another label in user_2. Labels may differ freely, since
// build_rows finds values and twins by key and only passes the label on to the row.
constexpr Option game_9[] = {
    {"SupplyCrateLootQualityMultiplier", "空投箱战利品质量", 1.0},
    {"FishingLootQualityMultiplier", "钓鱼战利品质量", 1.0},
    {"bDisableLootCrates", "禁用战利品箱", false},
    {"LootQualityMultiplier", "战利品质量倍率", 1.0},
};

// The second to fourth rows repeat keys of game_5 and stand later in the catalogue, so theirs are
// the values gather_values ends with. Only MaxNumberOfPlayersInTribe and PhotoModeRangeLimit are
// numeric; the other fourteen are on/off rows.
constexpr Option game_10[] = {
    {"bUseCorpseLocator", "使用尸体定位器", true},
    {"bPvEAllowTribeWar", "允许部落战", true},
    {"bDisableFriendlyFire", "禁用友军伤害", false},
    {"bAutoPvETimer", "自动PVE计时器", false},
    {"MaxNumberOfPlayersInTribe", "部落最大人数", 0.0},
    {"PhotoModeRangeLimit", "拍照模式范围限制", 3000.0},
    {"bAllowUnlimitedRespecs", "允许无限重置点", true},
    {"bAllowSpeedLeveling", "允许速度升级", false},
    {"bAllowFlyerSpeedLeveling", "允许飞行速度升级", false},
    {"bAllowCaveBuilding", "允许在洞穴建建筑", false},
    {"bAllowCaveBuildingPvE", "PVE允许洞穴建建筑", false},
    {"bAllowPlatformSaddleMultiFloors", "允许平台鞍多层建筑", true},
    {"bDisableDinoRiding", "禁用骑乘恐龙", false},
    {"bDisableDinoTaming", "禁用驯服恐龙", false},
    {"bDisableWeatherEffects", "禁用天气效果", false},
    {"bDisableTemperatureEffects", "禁用温度效果", false},
};

// An option array has to be listed here to reach the editor; one left out would still compile.
// Moving game_10 ahead of game_5 would turn round which of their shared rows decides the saved
// value.
constexpr Section game_sections[] = {
    {"经验倍率", game_1},
    {"收获设置", game_2},
    {"恐龙宝宝", game_3},
    {"资源与消耗", game_4},
    {"PVP设置", game_5},
    {"恐龙属性", game_6},
    {"玩家属性", game_7},
    {"建筑与结构", game_8},
    {"战利品", game_9},
    {"其他设置", game_10},
};

// GameUserSettings.ini

constexpr Option user_1[] = {
    {"DifficultyOffset", "难度偏移", 0.2},
    {"ServerHardcore", "硬核模式", false},
    {"ServerPVE", "PVE模式", false},
    {"AdminLogging", "管理员日志", false},
    {"AutoSavePeriodMinutes", "自动保存间隔(分钟)", 15.0},
    {"RCONServerGameLogBuffer", "RCON日志缓冲", 600.0},
    {"MaxTamedDinos", "最大驯服恐龙数", 5000.0},
    {"MaxTamedDinos_SoftTameLimit", "软驯服限制", 5000.0},
    {"MaxTamedDinos_SoftTameLimit_CountdownForDeletionDuration", "软限制删除倒计时", 604800.0},
    {"TheMaxStructuresInRange", "范围内最大建筑数", 10500.0},
    {"MaxPlayers", "最大玩家数", 70.0},
    {"KickIdlePlayersPeriod", "踢出空闲玩家时间", 3600.0},
    {"TribeNameChangeCooldown", "部落名称更改冷却", 15.0},
};

// Six of these keys are in the Game.ini catalogue as well, among them HarvestAmountMultiplier and
// CraftingSkillBonusMultiplier. An edit to a default here does not reach its namesake there; each
// table needs its own.
constexpr Option user_2[] = {
    {"XPMultiplier", "经验倍率", 1.0},
    {"TamingSpeedMultiplier", "驯服速度倍率", 1.0},
    {"HarvestAmountMultiplier", "采集资源倍率", 1.0},
    {"PlayerDamageMultiplier", "玩家伤害倍率", 1.0},
    {"HarvestHealthMultiplier", "采集生命倍率", 1.0},
    {"ResourcesRespawnPeriodMultiplier", "资源刷新周期", 1.0},
    {"ItemStackSizeMultiplier", "物品堆叠倍率", 1.0},
    {"CraftingSkillBonusMultiplier", "制作技能加成", 1.0},
    {"SupplyCrateLootQualityMultiplier", "空投品质倍率", 1.0},
    {"CryoHospitalHoursToRegenHP", "低温仓回血时间(小时)", 1.0},
    {"CryoHospitalHoursToRegenFood", "低温仓回食物时间(小时)", 24.0},
    {"CryoHospitalHoursToDrainTorpor", "低温仓清醒时间(小时)", 1.0},
    {"CryoHospitalMatingCooldownReduction", "低温仓交配冷却减少", 2.0},
};

// The label gives ImplantSuicideCD in seconds, so 28800.0 is 8 hours. bAllowSpeedLeveling and
// bAllowFlyerSpeedLeveling also stand in game_10, for the other file.
constexpr Option user_3[] = {
    {"PlayerCharacterHealthRecoveryMultiplier", "玩家生命恢复", 1.0},
    {"PlayerCharacterFoodDrainMultiplier", "玩家食物消耗", 1.0},
    {"PlayerCharacterWaterDrainMultiplier", "玩家水分消耗", 1.0},
    {"PlayerCharacterStaminaDrainMultiplier", "玩家耐力消耗", 1.0},
    {"OxygenSwimSpeedStatMultiplier", "氧气游泳速度", 1.0},
    {"ImplantSuicideCD", "自杀冷却(秒)", 28800.0},
    {"bAllowSpeedLeveling", "允许速度升级", false},
    {"bAllowFlyerSpeedLeveling", "允许飞行速度升级", false},
    {"AllowThirdPersonPlayer", "允许第三人称", true},
};

// The type of the default makes a row on/off, not a leading "b" in the key: AllowRaidDinoFeeding
// and the five after it hold a bool. Writing 1.0 for true would make the row numeric.
constexpr Option user_4[] = {
    {"DinoCharacterHealthRecoveryMultiplier", "恐龙生命恢复", 1.0},
    {"DinoCharacterFoodDrainMultiplier", "恐龙食物消耗", 1.0},
    {"DinoCharacterStaminaDrainMultiplier", "恐龙耐力消耗", 1.0},
    {"AllowRaidDinoFeeding", "允许突袭恐龙喂食", true},
    {"AllowFlyerCarryPvE", "PVE允许飞行携带", true},
    {"ForceAllowCaveFlyers", "强制允许洞穴飞行", true},
    {"DisableImprintDinoBuff", "禁用恐龙印记buff", false},
    {"AllowAnyoneBabyImprintCuddle", "允许任何人抚摸宝宝", false},
    {"PvPDinoDecay", "PVP恐龙衰减", false},
};

// A default is shown without being added to the file: for a missing bAllowGlobalBaseDecay the row
// starts at true, and changed_keys names the key only once the row reports a change.
constexpr Option user_5[] = {
    {"StructurePickupBuildDurationMultiplier", "建筑拾取时间倍率", 1.0},
    {"StructurePickupDismantleDurationMultiplier", "建筑拆除时间倍率", 1.0},
    {"PvEZoneStructuresRespawnPeriodMultiplier", "PVE区域建筑刷新周期", 1.0},
    {"FastDecayPeriodMultiplier", "快速衰减周期", 1.0},
    {"bAllowGlobalBaseDecay", "允许全局建筑衰减", true},
    {"bPassiveDefensesIgnoreDurability", "被动防御忽略耐久度", false},
    {"bStructuresRespawnOutline", "建筑重生轮廓", false},
};

// Some keys here start with "b" and others do not. The letter belongs to the key, so adding or
// dropping it would make build_rows miss the value in the file and show the default.
constexpr Option user_6[] = {
    {"GlobalVoiceChat", "全局语音聊天", false},
    {"ProximityChat", "附近聊天", false},
    {"AllowCrosshairs", "显示十字准星", true},
    {"ShowDamageNumbers", "显示伤害数字", true},
    {"bDisableShowHexagonOverlay", "禁用六边形覆盖", false},
    {"AllowMessageWriting", "允许消息写作", true},
    {"ServerPings", "服务器pings", false},
    {"bShowPlayerNameCrossplay", "显示跨平台玩家名", true},
};

// PreventDiseases and bPreventSpawnWithDisease stay independent rows: build_rows links equal keys,
// not related ones.
constexpr Option user_7[] = {
    {"PreventDiseases", "预防疾病", true},
    {"bPreventSpawnWithDisease", "防止疾病生成", true},
    {"bDisableFoodWaterRequirements", "禁用食物水分需求", false},
    {"bDisableTorpor", "禁用昏迷", false},
};

// PvPGamma is a number here, while DisablePvPGamma and EnablePvPGamma in user_10 are on/off rows.
// They are three distinct keys, so a change to one does not carry over to the others.
constexpr Option user_8[] = {
    {"PvPGamma", "PVP伽马值", 0.0},
    {"PvEDifficultyGamma", "PVE难度伽马", 0.0},
    {"bDisableWeatherFogEffects", "禁用天气雾效果", false},
    {"bDisableWeatherWindEffects", "禁用天气风力效果", false},
};

// The three expiration keys count in seconds, as their names say, so 86400.0 is 24 hours. The
// other nine rows are on/off and start at false.
constexpr Option user_9[] = {
    {"PreventDownloadItems", "阻止下载物品", false},
    {"PreventDownloadCharacters", "阻止下载角色", false},
    {"PreventDownloadDinos", "阻止下载恐龙", false},
    {"PreventDownloadSurvivors", "阻止下载幸存者", false},
    {"NoTributeDownloads", "禁止tribute下载", false},
    {"TributeItemExpirationSeconds", "Tribute物品过期时间", 86400.0},
    {"TributeDinoExpirationSeconds", "Tribute恐龙过期时间", 86400.0},
    {"TributeCharacterExpirationSeconds", "Tribute角色过期时间", 86400.0},
    {"bPreventUpload Survivors", "阻止上传幸存者", false},
    {"bPreventUploadDinos", "阻止上传恐龙", false},
    {"bPreventUploadItems", "阻止上传物品", false},
    {"bAllowUploadMap", "允许上传地图", false},
};

// The first three rows repeat keys of user_1 with the same defaults, 3600.0, 15.0 and 600.0. A
// change to one of these defaults belongs in both arrays.
constexpr Option user_10[] = {
    {"KickIdlePlayersPeriod", "踢出空闲玩家时间", 3600.0},
    {"AutoSavePeriodMinutes", "自动保存间隔(分钟)", 15.0},
    {"RCONServerGameLogBuffer", "RCON日志缓冲", 600.0},
    {"DisablePvPGamma", "禁用PVP伽马", false},
    {"EnablePvPGamma", "启用PVP伽马", true},
    {"PreventOfflinePvP", "防止离线PVP", false},
    {"PreventOfflinePvPInterval", "防止离线PVP间隔", 30.0},
};

// user_10 stands after user_1, so its rows decide the three keys they share. Titles can be
// reworded without touching saved data: build_rows reads only the options of a section.
constexpr Section user_sections[] = {
    {"基础服务器设置", user_1},
    {"游戏玩法设置", user_2},
    {"玩家设置", user_3},
    {"恐龙设置", user_4},
    {"建筑设置", user_5},
    {"聊天和消息设置", user_6},
    {"安全和疾病设置", user_7},
    {"世界和环境设置", user_8},
    {"下载和上传设置", user_9},
    {"自动设置", user_10},
};

}  // namespace

// A const object at namespace scope would be local to this file; the extern declaration in the
// header gives it external linkage. constinit makes the build fail should the initialiser ever
// need code at start-up, which keeps the tables usable from other static initialisers.
constinit const Catalogue GAME_CONFIG_OPTIONS{game_sections};
constinit const Catalogue GAME_USER_SETTINGS_OPTIONS{user_sections};

}  // namespace ini
