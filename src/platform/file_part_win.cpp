/*
 * Opens a file, takes its identity, size and age, then reads the wanted bytes. All of it comes
 * through one handle, so it describes one file even if the name passes to another meanwhile. A
 * failing call returns the system's error without the bytes read so far.
 */
#include "platform/file_part.h"

#include <windows.h>

#include <algorithm>

#include "platform/handles.h"
#include "platform/text.h"

namespace platform {

Result<FilePart> read_file_part(std::string_view path, std::uint64_t offset, std::size_t max_bytes) {
    unique_file file(CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return last_error();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return last_error();
    FilePart part;
    part.identity.volume = info.dwVolumeSerialNumber;
    part.identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    part.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& f) {
        return (static_cast<long long>(f.dwHighDateTime) << 32) | static_cast<long long>(f.dwLowDateTime);
    };
    // File times count 100 ns steps, so 25000000 ticks make 2 seconds. A write time ahead of the
    // clock gives a negative age.
    if (ticks(info.ftLastWriteTime) != 0) part.seconds_since_write = (ticks(now) - ticks(info.ftLastWriteTime)) / 10000000;
    // Still a success: the caller gets identity and size, and can see that the file is now shorter
    // than its offset.
    if (offset >= part.size || max_bytes == 0) return part;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return last_error();
    const std::uint64_t left = part.size - offset;
    // With size 1000, offset 900 and max_bytes 4096 this is 100; bytes appended since the size was
    // taken are left out.
    part.bytes.resize(static_cast<std::size_t>(left < max_bytes ? left : max_bytes));
    std::size_t got = 0;
    while (got < part.bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(part.bytes.size() - got, 1u << 20));
        if (!ReadFile(file.get(), part.bytes.data() + got, want, &n, nullptr)) return last_error();
        if (n == 0) break;  // cut short meanwhile
        got += n;
    }
    part.bytes.resize(got);
    return part;
}

}  // namespace platform
