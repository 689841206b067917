// utils\quorvane.json is shared: each part rewrites its own member and must
// keep the others', whoever wrote the file last.
#include "settings/tool_file_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/console_history.h"
#include "settings/hosting_settings.h"
#include "settings/launch_extras.h"
#include "settings/tool_options.h"

namespace {

// Passes one text through three writers in turn, each getting the previous one's output, and then
// reads every member back. A writer that dropped or reformatted a neighbour's member is caught at
// the end, even if its own round trip works. The starting text has a byte-order mark and a member
// none of the three writers owns.
TEST(ToolFileText, EachPartKeepsTheOthersMembersInAFileNotepadSaved) {
    // Notepad on an older Windows saves UTF-8 with a byte-order mark.
    std::string text =
        "\xEF\xBB\xBF{\"auto_restart_on_crash\": true, \"hosting\": {\"daily_restart\": \"04:30\", "
        "\"auto_update\": true, \"keep_backups\": 7}, \"window\": {\"w\": 900}}";
    // The same values as in the text above: 04:30 is 4 * 60 + 30 = 270 minutes.
    const settings::HostingSettings hosting{270, true, 7};
    ASSERT_EQ(settings::hosting_from_file_text(text), hosting) << "read through the mark";

    const core::LaunchExtras extras{"晨曦", "D:\\ark 集群", "-ForceAllowCaveFlyers"};
    const std::vector<std::string> history{"SaveWorld", "ListPlayers"};
    for (int step = 0; step < 3; ++step) {
        std::optional<std::string> next;
        // The first writer gets the text with its mark, so writing has to cope with it as well as
        // reading.
        if (step == 0) next = settings::file_text_with_launch_extras(text, extras);
        if (step == 1) next = settings::file_text_with_console_history(text, history);
        if (step == 2) next = settings::file_text_with_hosting(text, hosting);
        ASSERT_TRUE(next) << "step " << step;
        text = *next;
    }
    EXPECT_TRUE(settings::parse_tool_options(text).auto_restart_on_crash);
    EXPECT_EQ(settings::hosting_from_file_text(text), hosting);
    EXPECT_EQ(settings::launch_extras_from_file_text(text), extras);
    EXPECT_EQ(settings::console_history_from_file_text(text), history);
    EXPECT_EQ(settings::parse_tool_file(text)["window"]["w"], 900);
    // The hosting writer ran last, so its output is compared byte for byte with what the options
    // writer makes of the same members.
    EXPECT_EQ(settings::tool_options_text(settings::parse_tool_options(text)), text)
        << "every part writes the file in one layout, so saving one part does not reformat the rest";
}

}  // namespace
