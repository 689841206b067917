#include <windows.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace platform {
namespace {

FileError error_of(DWORD code) { return system_error(code); }

std::string join(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && out.back() != '\\') out += '\\';
    out += name;
    return out;
}

struct Progress {
    const std::function<void(std::uint64_t)>* report;
    std::uint64_t before;  // bytes of the files already copied
};

DWORD CALLBACK copy_progress(LARGE_INTEGER, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
                             HANDLE, HANDLE, LPVOID data) {
    auto* p = static_cast<Progress*>(data);
    if (p->report && *p->report) (*p->report)(p->before + static_cast<std::uint64_t>(done.QuadPart));
    return PROGRESS_CONTINUE;
}

std::optional<CopyFailure> copy_into(const std::string& from, const std::string& to,
                                     const std::function<void(std::uint64_t)>& progress, std::uint64_t& copied) {
    if (!CreateDirectoryW(to_wide(to).c_str(), nullptr)) return CopyFailure{error_of(GetLastError()), to};
    std::vector<FolderEntry> entries;
    if (auto e = list_folder(from, entries)) return CopyFailure{*e, from};
    for (const auto& entry : entries) {
        const std::string src = join(from, entry.name);
        const std::string dst = join(to, entry.name);
        if (entry.directory) {
            if (auto f = copy_into(src, dst, progress, copied)) return f;
            continue;
        }
        Progress p{&progress, copied};
        if (!CopyFileExW(to_wide(src).c_str(), to_wide(dst).c_str(), &copy_progress, &p, nullptr,
                         COPY_FILE_FAIL_IF_EXISTS))
            return CopyFailure{error_of(GetLastError()), src};
        copied += entry.size;
        if (progress) progress(copied);
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileError> list_folder(std::string_view path, std::vector<FolderEntry>& entries) {
    entries.clear();
    WIN32_FIND_DATAW data;
    const std::wstring pattern = to_wide(join(path, "*"));
    HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return error_of(GetLastError());
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry e;
        e.name = to_utf8(name);
        e.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!e.directory) e.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entries.push_back(std::move(e));
    } while (FindNextFileW(h, &data));
    const DWORD code = GetLastError();
    FindClose(h);
    if (code != ERROR_NO_MORE_FILES) return error_of(code);
    return std::nullopt;
}

std::optional<FileError> folder_size(std::string_view path, std::uint64_t& bytes) {
    std::vector<FolderEntry> entries;
    if (auto e = list_folder(path, entries)) return e;
    for (const auto& entry : entries) {
        if (entry.directory) {
            if (auto e = folder_size(join(path, entry.name), bytes)) return e;
        } else {
            bytes += entry.size;
        }
    }
    return std::nullopt;
}

std::optional<CopyFailure> copy_folder(std::string_view from, std::string_view to,
                                       const std::function<void(std::uint64_t)>& progress) {
    std::uint64_t copied = 0;
    return copy_into(std::string(from), std::string(to), progress, copied);
}

std::optional<CopyFailure> remove_folder(std::string_view path) {
    const std::string dir(path);
    std::vector<FolderEntry> entries;
    if (auto e = list_folder(dir, entries)) {
        if (e->code == ERROR_FILE_NOT_FOUND || e->code == ERROR_PATH_NOT_FOUND) return std::nullopt;
        return CopyFailure{*e, dir};
    }
    for (const auto& entry : entries) {
        const std::string p = join(dir, entry.name);
        if (entry.directory) {
            if (auto f = remove_folder(p)) return f;
            continue;
        }
        const std::wstring w = to_wide(p);
        // A copied read-only file would refuse to go.
        SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(w.c_str())) return CopyFailure{error_of(GetLastError()), p};
    }
    if (!RemoveDirectoryW(to_wide(dir).c_str())) return CopyFailure{error_of(GetLastError()), dir};
    return std::nullopt;
}

std::optional<std::vector<std::string>> list_folders(std::string_view dir) {
    std::vector<FolderEntry> entries;
    if (list_folder(dir, entries)) return std::nullopt;
    std::vector<std::string> names;
    for (auto& e : entries)
        if (e.directory) names.push_back(std::move(e.name));
    return names;
}

std::optional<FileError> copy_file(std::string_view from, std::string_view to) {
    const auto bytes = read_file(from);
    if (bytes.failed()) return bytes.error();
    if (const auto written = write_file_atomic(to, bytes.value()); written.failed()) return written.error();
    return std::nullopt;
}

std::optional<FileError> remove_tree(std::string_view dir) {
    if (auto failure = remove_folder(dir)) return failure->error;
    return std::nullopt;
}

}  // namespace platform
