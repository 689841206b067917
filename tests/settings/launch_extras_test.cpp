/*
 * Checks the launch extras, three strings kept as the "launch" member of a JSON settings text.
 * What the writer returns is fed to the reader, and the neighbouring members are looked up in the
 * raw text. Unusable input reads as empty strings but makes the writer return nothing.
 */
#include "settings/launch_extras.h"

#include <gtest/gtest.h>

namespace {

using settings::file_text_with_launch_extras;
using settings::launch_extras_from_file_text;

TEST(LaunchExtras, RoundTripKeepingTheFilesOtherMembers) {
    const std::string old = "{\r\n  \"auto_restart_on_crash\": true,\r\n  \"hosting\": {\"auto_update\": true}\r\n}\r\n";
    // The values are the cluster id, the cluster folder and the extra arguments. The trailing
    // backslash and the inner quotes have to be escaped in JSON and come back unchanged.
    const core::LaunchExtras x{"晨曦", "D:\\ark cluster\\", "-exclusivejoin -x=\"a b\""};
    const auto text = file_text_with_launch_extras(old, x);
    ASSERT_TRUE(text);
    EXPECT_EQ(launch_extras_from_file_text(*text), x);
    EXPECT_NE(text->find("\"auto_restart_on_crash\": true"), std::string::npos) << *text;
    EXPECT_NE(text->find("\"auto_update\": true"), std::string::npos) << *text;
    EXPECT_EQ(text->find('\n'), text->find("\r\n") + 1) << "CR LF line breaks";
    EXPECT_EQ(file_text_with_launch_extras("", x).value_or(""), file_text_with_launch_extras("{}", x).value_or("-"));
}

TEST(LaunchExtras, ReadLeniently) {
    struct Case {
        const char* what;
        std::string text;
        core::LaunchExtras expected;
    };
    // A member of the wrong kind costs only itself: the number in cluster_id reads as "", and
    // extra_args beside it is still taken.
    const Case cases[] = {
        {"no file content", "", {}},
        {"not JSON", "{oops", {}},
        {"no launch member", "{\"hosting\": {}}", {}},
        {"launch not an object", "{\"launch\": \"x\"}", {}},
        {"a member of the wrong kind", "{\"launch\": {\"cluster_id\": 5, \"extra_args\": \"-a\"}}", {"", "", "-a"}},
        {"with a byte-order mark", "\xEF\xBB\xBF{\"launch\": {\"cluster_dir\": \"C:\\\\c\"}}", {"", "C:\\c", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(launch_extras_from_file_text(c.text), c.expected) << c.what;
}

TEST(LaunchExtras, AFileThatIsNoObjectIsNotOverwritten) {
    EXPECT_FALSE(file_text_with_launch_extras("[1, 2]", {}));
    EXPECT_FALSE(file_text_with_launch_extras("{broken", {}));
}

}  // namespace
