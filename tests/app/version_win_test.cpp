// The version has one source, project(... VERSION ...): the manifest and the
// version information of quorvane.exe say the same.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../helpers/test_support.h"
#include "quorvane_version.h"

namespace {

using namespace quorvane_test;

// The version attribute of the manifest's own assemblyIdentity.
std::string manifest_version(HMODULE module) {
    // Resource type 24 is RT_MANIFEST, and 1 is the ID under which a program carries its own
    // manifest.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found) return "no manifest";
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    // The resource has no terminating zero to rely on, so the length comes from SizeofResource.
    const std::string text(bytes, SizeofResource(module, found));
    const auto identity = text.find("<assemblyIdentity");
    // The search begins at the identity because an XML declaration ahead of it can carry a version
    // attribute too. With no identity the start is npos, and this search gives npos as well.
    const auto attribute = text.find("version=\"", identity);
    if (identity == std::string::npos || attribute == std::string::npos) return "no assemblyIdentity version";
    // 9 is the length of version=" with its quote, so the value begins right after it.
    const auto from = attribute + 9;
    return text.substr(from, text.find('"', from) - from);
}

TEST(Version, TheManifestAndTheVersionInformationSayTheProjectsVersion) {
    // The resources hold four numbers, so a project version of 1.2.3 is compared as 1.2.3.0.
    const std::string four_parts = std::string(QUORVANE_VERSION) + ".0";
    const std::string exe = helper_path("..\\bin\\quorvane.exe");
    // Mapped as data, the program does not run and its imports are not loaded, yet its resources
    // can be read.
    HMODULE tool = LoadLibraryExW(w(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(tool) << exe;
    EXPECT_EQ(manifest_version(tool), four_parts) << "quorvane.exe";
    FreeLibrary(tool);
    EXPECT_EQ(manifest_version(GetModuleHandleW(nullptr)), four_parts) << "the test programs' copy";

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(w(exe).c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string info(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(w(exe).c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer set here leads into info, which has to outlive its use.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit numbers, high word first: 0x00010002 reads as 1.2.
    const std::string file_version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                     std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                     std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                     std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(file_version, four_parts);
}

}  // namespace
