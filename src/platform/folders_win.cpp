#include "platform/folders.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/text.h"

namespace platform {
namespace {

FileError error_of(DWORD code) {
    FileError e;
    e.code = code;
    e.text = error_text(code);
    e.refused = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
    return e;
}

std::optional<FileError> remove_tree_w(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
        return error_of(code);
    }
    std::optional<FileError> failed;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring full = dir + L"\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (auto e = remove_tree_w(full); e && !failed) failed = e;
        } else {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(full.c_str(), fd.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            if (!DeleteFileW(full.c_str()) && !failed) failed = error_of(GetLastError());
        }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    if (failed) return failed;
    if (!RemoveDirectoryW(dir.c_str())) return error_of(GetLastError());
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> list_folders(std::string_view dir) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((to_wide(dir) + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::string> names;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.push_back(to_utf8(name));
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return names;
}

std::optional<FileError> copy_file(std::string_view from, std::string_view to) {
    std::string bytes;
    if (auto e = read_file(from, bytes)) return e;
    return write_file_atomic(to, bytes);
}

std::optional<FileError> remove_tree(std::string_view dir) { return remove_tree_w(to_wide(dir)); }

LocalTime local_time_now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::optional<FileError> open_folder(std::string_view dir) {
    const std::wstring d = to_wide(dir);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The folder itself is the file to open: no verb names a program.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = d.c_str();
    info.nShow = SW_SHOWNORMAL;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const BOOL ok = ShellExecuteExW(&info);
    const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (!ok) return error_of(code ? code : ERROR_FILE_NOT_FOUND);
    return std::nullopt;
}

}  // namespace platform
