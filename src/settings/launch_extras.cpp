#include "settings/launch_extras.h"

#include <nlohmann/json.hpp>

namespace settings {
namespace {

constexpr const char* CLUSTER_ID = "cluster_id";
constexpr const char* CLUSTER_DIR = "cluster_dir";
constexpr const char* EXTRA_ARGS = "extra_args";

nlohmann::json parse_object(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

std::string text_member(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

core::LaunchExtras launch_extras_from_file_text(std::string_view text) {
    const auto doc = parse_object(text);
    if (doc.is_discarded() || !doc.is_object()) return {};
    const auto it = doc.find(std::string(LAUNCH_KEY));
    if (it == doc.end() || !it->is_object()) return {};
    return {text_member(*it, CLUSTER_ID), text_member(*it, CLUSTER_DIR), text_member(*it, EXTRA_ARGS)};
}

std::optional<std::string> file_text_with_launch_extras(std::string_view old_text, const core::LaunchExtras& x) {
    nlohmann::json doc = nlohmann::json::object();
    if (old_text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        doc = parse_object(old_text);
        if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    }
    nlohmann::json launch = nlohmann::json::object();
    launch[CLUSTER_ID] = x.cluster_id;
    launch[CLUSTER_DIR] = x.cluster_dir;
    launch[EXTRA_ARGS] = x.extra_args;
    doc[std::string(LAUNCH_KEY)] = std::move(launch);
    // Files the tool writes break lines with CR LF.
    std::string out;
    for (const char c : doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)) {
        if (c == '\n') out += '\r';
        out += c;
    }
    out += "\r\n";
    return out;
}

}  // namespace settings
