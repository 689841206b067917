/*
 * Adds bytes to the end of a file through a handle held open, and lists the files in a folder. An
 * AppendFile gets its handle from open and gives it away when moved from, leaving null behind, so
 * each handle is closed once. Null means closed: append then returns an error and close does
 * nothing.
 */
#include "platform/log_files.h"

#include <windows.h>

#include <utility>

#include "platform/handles.h"
#include "platform/text.h"

namespace platform {

AppendFile::~AppendFile() { close(); }

AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    // Without this test a self-move would close the file.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void AppendFile::close() {
    if (handle_) CloseHandle(std::exchange(handle_, nullptr));
}

Result<AppendFile> AppendFile::open(std::string_view path) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end,
    // also after another program has added to the file.
    HANDLE h = CreateFileW(to_wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Failure is not null here, so it must not reach handle_, where it would pass for open.
    if (h == INVALID_HANDLE_VALUE) return last_error();
    AppendFile file;
    file.handle_ = h;
    return file;
}

Result<void> AppendFile::append(std::string_view bytes) {
    if (!handle_) return system_error(ERROR_INVALID_HANDLE);
    DWORD wrote = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr)) return last_error();
    // A short write is reported as a full disk; the part written stays in the file.
    if (wrote != bytes.size()) return system_error(ERROR_DISK_FULL);
    return {};
}

Result<std::vector<std::string>> list_files(std::string_view dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileExW((to_wide(dir) + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                   nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Nothing matched, which is an empty list and not an error; a missing folder gives another
        // code.
        if (code == ERROR_FILE_NOT_FOUND) return names;
        return system_error(code);
    }
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(to_utf8(fd.cFileName));
    } while (FindNextFileW(find, &fd));
    // Read before FindClose, which may change it. FindNextFileW returns false at the end and on
    // failure alike, and only this code tells them apart.
    const DWORD code = GetLastError();
    FindClose(find);
    if (code != ERROR_NO_MORE_FILES) return system_error(code);
    return names;
}

}  // namespace platform
