/*
 * Builds the SteamCMD command that prints app information, extracts the public build id from its
 * output and the installed id from manifest text, then compares them. Both readers return nullopt
 * when no usable id is found, so the caller must unwrap both before comparing.
 */
#include "server/build_id.h"

#include "server/key_values.h"

namespace server {
namespace {

// Accepts null, so a failed lookup can be passed straight in.
std::optional<std::string> digits_only(const KeyValue* kv) {
    if (!kv || kv->block || kv->value.empty()) return std::nullopt;
    for (char c : kv->value)
        if (c < '0' || c > '9') return std::nullopt;
    return kv->value;
}

// Leading zeros say nothing about the build.
std::string_view significant(std::string_view d) {
    while (d.size() > 1 && d.front() == '0') d.remove_prefix(1);
    // The last digit stays: "0012" gives "12" and "000" gives "0".
    return d;
}

}  // namespace

std::vector<std::string> app_info_args(const std::string& steamcmd_exe) {
    // SteamCMD runs the + commands in order, so login precedes the query and quit ends the
    // process.
    return {steamcmd_exe, "+login", "anonymous", "+app_info_update", "1", "+app_info_print",
            std::string(SERVER_APP_ID), "+quit"};
}

std::optional<std::string> public_build_id(std::string_view app_info_output) {
    const auto block = find_key_values_block(app_info_output, SERVER_APP_ID);
    if (!block) return std::nullopt;
    return digits_only(block->find_path({"depots", "branches", "public", "buildid"}));
}

std::optional<std::string> installed_build_id(std::string_view manifest_text) {
    const KeyValuesResult r = parse_key_values(manifest_text);
    if (r.error) return std::nullopt;
    for (const auto& top : r.pairs) {
        if (!top.block) continue;
        const KeyValue* id = top.find("appid");
        // A block without an appid is accepted; the first match decides, even if its buildid is
        // malformed.
        if (top.find("buildid") && (!id || id->value == SERVER_APP_ID)) return digits_only(top.find("buildid"));
    }
    return std::nullopt;
}

UpdateCheck compare_builds(const std::string& installed, const std::string& available) {
    // Any other public build is the one to have: Steam also rolls builds back.
    if (significant(installed) == significant(available)) return {false, "已是最新版本（build " + installed + "）"};
    return {true, "发现新版本：build " + installed + " → " + available};
}

}  // namespace server
