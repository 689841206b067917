/*
 * Checks that one folder has one lock, whichever way its path is written. The name is derived from
 * the folder, and the first lock object with that name counts as first until it is destroyed. A
 * later object for the same folder learns that it is not the first and may ask for the first one's
 * window.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include "../helpers/test_support.h"
#include "platform/text.h"

namespace {

using namespace quorvane_test;

TEST(InstanceLock, TheNameFollowsTheFolderNotItsSpelling) {
    TempDir dir;
    const std::string folder = dir / "应用 folder long name";
    make_dirs(w(folder));
    // The buffer is larger than needed; the returned length leaves out the closing zero, and the
    // resize trims to it. The folder must already exist, since Windows looks up its short name on
    // the disk.
    std::wstring short_form(32768, L'\0');
    short_form.resize(GetShortPathNameW(w(folder).c_str(), short_form.data(), static_cast<DWORD>(short_form.size())));
    std::string shouted = folder;
    // Only ASCII letters are raised. The bytes of the Chinese characters lie outside that range
    // and stay valid UTF-8.
    for (char& c : shouted)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string name = platform::InstanceLock::name_for(folder);
    EXPECT_EQ(name.rfind("Local\\Quorvane-", 0), 0u) << name;
    for (const std::string& spelling : {shouted, folder + "\\", platform::to_utf8(short_form)}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(platform::InstanceLock::name_for(spelling), name);
    }
    const std::string other = dir / "another";
    make_dirs(w(other));
    EXPECT_NE(platform::InstanceLock::name_for(other), name);
}

TEST(InstanceLock, TheFirstHoldsTheFolderUntilItEnds) {
    TempDir dir;
    {
        platform::InstanceLock first(dir.path());
        EXPECT_TRUE(first.first());
        platform::InstanceLock second(dir.path());
        EXPECT_FALSE(second.first());
        // Being second does not mean that there is a window to show, so the call reports failure
        // instead of waiting for one.
        EXPECT_FALSE(second.bring_first_to_front()) << "no window published yet";
        TempDir elsewhere;
        EXPECT_TRUE(platform::InstanceLock(elsewhere.path()).first());
    }
    EXPECT_TRUE(platform::InstanceLock(dir.path()).first()) << "released with its holder";
}

}  // namespace
