/*
 * Maps three text fields to and from one object inside the tool file's text. Reading gives an
 * empty string for a field it cannot use. Writing replaces the object as a whole, so a key in it
 * beyond these three is lost.
 */
#include "settings/launch_extras.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "settings/tool_file_text.h"

namespace settings {
namespace {

constexpr const char* CLUSTER_ID = "cluster_id";
constexpr const char* CLUSTER_DIR = "cluster_dir";
constexpr const char* EXTRA_ARGS = "extra_args";

std::string text_member(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

core::LaunchExtras launch_extras_from_file_text(std::string_view text) {
    const auto doc = parse_tool_file(text);
    if (doc.is_discarded() || !doc.is_object()) return {};
    const auto it = doc.find(std::string(LAUNCH_KEY));
    if (it == doc.end() || !it->is_object()) return {};
    // The values are matched by position, so their order has to follow that of core::LaunchExtras.
    return {text_member(*it, CLUSTER_ID), text_member(*it, CLUSTER_DIR), text_member(*it, EXTRA_ARGS)};
}

std::optional<std::string> file_text_with_launch_extras(std::string_view old_text, const core::LaunchExtras& x) {
    nlohmann::json launch = nlohmann::json::object();
    launch[CLUSTER_ID] = x.cluster_id;
    launch[CLUSTER_DIR] = x.cluster_dir;
    launch[EXTRA_ARGS] = x.extra_args;
    return tool_file_with_member(old_text, LAUNCH_KEY, std::move(launch));
}

}  // namespace settings
