// The line above the sections: an unread working copy, or a server copy
// that differs from it.
#include "editor/settings_editor.h"

#include <optional>
#include <string>
#include <utility>

#include "editor/settings_editor_impl.h"
#include "platform/files.h"

namespace editor {

void place_notice(SettingsTab& tab) {
    if (!tab.notice) return;
    tab.notice->set_text(tab.notice_text);
    tab.notice->set_visible(!tab.notice_text.empty());
}

void set_notice(SettingsTab& tab, std::string text) {
    if (text == tab.notice_text) return;
    tab.notice_text = std::move(text);
    // Before the first layout there are no windows yet: the line is placed
    // with the sections, with the text as it is then.
    place_notice(tab);
}

std::string current_notice(const SettingsTab& tab, const std::optional<std::string>& working_bytes) {
    if (tab.unread_reason) return unreadable_notice(tab.texts, *tab.unread_reason);
    const TabFiles f = files_of(tab);
    if (!platform::path_exists(f.server)) return {};
    const auto server = platform::read_file(f.server);
    if (server.failed()) return {};
    if (working_bytes && *working_bytes == server.value()) return {};
    return server_copy_differs_notice(tab.texts);
}

void refresh_notice(SettingsTab& tab) {
    std::optional<std::string> working;
    if (auto bytes = platform::read_file(files_of(tab).working); bytes.ok()) working = std::move(bytes).value();
    set_notice(tab, current_notice(tab, working));
}

}  // namespace editor
