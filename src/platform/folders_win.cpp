/*
 * Works on folder trees through one directory reader, list_folder, which collects a folder's
 * entries into a vector before anything is done with them. Sizing, copying and removing recurse
 * over that vector, while the listing functions filter or reshape it. Since the search handle is
 * closed before the recursion starts, deep trees keep no searches open and removal never disturbs
 * a running one. The first failure ends an operation, and copying or removing a tree adds the path
 * where it happened.
 */
#include <windows.h>

#include <utility>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace platform {
namespace {

// The failure of a step of a whole-folder operation, naming where it was.
Error error_at(DWORD code, std::string path) {
    Error e = system_error(code);
    e.path = std::move(path);
    return e;
}

std::string join(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && out.back() != '\\') out += '\\';
    out += name;
    return out;
}

struct FolderEntry {
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;  // files only
    std::uint64_t created = 0;
};

// The entries directly in the folder (not "." and "..").
Result<std::vector<FolderEntry>> list_folder(std::string_view path) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW data;
    const std::wstring pattern = to_wide(join(path, "*"));
    // FindExInfoBasic leaves out the short 8.3 name, which nothing here reads.
    HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return system_error(GetLastError());
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry e;
        e.name = to_utf8(name);
        e.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The size arrives as two 32-bit halves: high 1 and low 5 make 4294967301. The cast has to
        // come before the shift, because shifting a 32-bit value by 32 is undefined.
        if (!e.directory) e.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        e.created = (static_cast<std::uint64_t>(data.ftCreationTime.dwHighDateTime) << 32) |
                    data.ftCreationTime.dwLowDateTime;
        entries.push_back(std::move(e));
    } while (FindNextFileW(h, &data));
    // Read before FindClose, which may change the last error. Only ERROR_NO_MORE_FILES means the
    // listing is complete; after any other code the entries gathered so far are dropped rather
    // than returned as if they were all.
    const DWORD code = GetLastError();
    FindClose(h);
    if (code != ERROR_NO_MORE_FILES) return system_error(code);
    return entries;
}

// Reaches copy_progress through CopyFileExW's void pointer. It can live on the stack of copy_into
// because CopyFileExW returns only once the copy has ended.
struct Progress {
    const std::function<void(std::uint64_t)>* report;
    std::uint64_t before;  // bytes of the files already copied
};

DWORD CALLBACK copy_progress(LARGE_INTEGER, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
                             HANDLE, HANDLE, LPVOID data) {
    auto* p = static_cast<Progress*>(data);
    // done counts within the current file only, so 300 bytes before and 50 done report 350. An
    // empty function is skipped, since calling it would throw.
    if (p->report && *p->report) (*p->report)(p->before + static_cast<std::uint64_t>(done.QuadPart));
    return PROGRESS_CONTINUE;
}

// copied is one counter shared by reference through the whole recursion, so the reported total
// runs on from folder to folder instead of restarting in each.
Result<void> copy_into(const std::string& from, const std::string& to,
                       const std::function<void(std::uint64_t)>& progress, std::uint64_t& copied) {
    // CreateDirectoryW fails on an existing folder, which enforces that the target is new at every
    // level. It does not create missing parents, so a folder has to be made before its children
    // are copied.
    if (!CreateDirectoryW(to_wide(to).c_str(), nullptr)) return error_at(GetLastError(), to);
    auto entries = list_folder(from);
    if (entries.failed()) return error_at(entries.error().code, from);
    for (const auto& entry : entries.value()) {
        const std::string src = join(from, entry.name);
        const std::string dst = join(to, entry.name);
        if (entry.directory) {
            if (auto copied_below = copy_into(src, dst, progress, copied); copied_below.failed()) return copied_below;
            continue;
        }
        Progress p{&progress, copied};
        if (!CopyFileExW(to_wide(src).c_str(), to_wide(dst).c_str(), &copy_progress, &p, nullptr,
                         COPY_FILE_FAIL_IF_EXISTS))
            return error_at(GetLastError(), src);
        // Adds the size noted when the folder was listed, then reports once more, so a finished
        // file is announced even if it was empty.
        copied += entry.size;
        if (progress) progress(copied);
    }
    return {};
}

}  // namespace

// Files of 10 and 20 bytes beside a subfolder holding 5 give 35. A subfolder that cannot be listed
// fails the whole call, so a partial sum is never returned.
Result<std::uint64_t> folder_size(std::string_view path) {
    auto entries = list_folder(path);
    if (entries.failed()) return entries.error();
    std::uint64_t bytes = 0;
    for (const auto& entry : entries.value()) {
        if (entry.directory) {
            const auto below = folder_size(join(path, entry.name));
            if (below.failed()) return below.error();
            bytes += below.value();
        } else {
            bytes += entry.size;
        }
    }
    return bytes;
}

Result<void> copy_folder(std::string_view from, std::string_view to,
                         const std::function<void(std::uint64_t)>& progress) {
    std::uint64_t copied = 0;
    return copy_into(std::string(from), std::string(to), progress, copied);
}

Result<void> remove_folder(std::string_view path) {
    const std::string dir(path);
    auto entries = list_folder(dir);
    if (entries.failed()) {
        const DWORD code = entries.error().code;
        // Nothing there means nothing to remove. This also covers a subfolder that vanished after
        // its parent was listed.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
        return error_at(code, dir);
    }
    for (const auto& entry : entries.value()) {
        const std::string p = join(dir, entry.name);
        if (entry.directory) {
            if (auto removed = remove_folder(p); removed.failed()) return removed;
            continue;
        }
        const std::wstring w = to_wide(p);
        // A copied read-only file would refuse to go.
        SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(w.c_str())) return error_at(GetLastError(), p);
    }
    // RemoveDirectoryW accepts only an empty folder, so the folder itself goes last.
    if (!RemoveDirectoryW(to_wide(dir).c_str())) return error_at(GetLastError(), dir);
    return {};
}

Result<std::vector<std::string>> list_folders(std::string_view dir) {
    auto entries = list_folder(dir);
    if (entries.failed()) return entries.error();
    std::vector<std::string> names;
    for (auto& e : entries.value())
        if (e.directory) names.push_back(std::move(e.name));
    return names;
}

Result<std::vector<FolderMade>> list_folders_made(std::string_view dir) {
    auto entries = list_folder(dir);
    if (entries.failed()) return entries.error();
    std::vector<FolderMade> folders;
    for (auto& e : entries.value())
        if (e.directory) folders.push_back({std::move(e.name), e.created});
    return folders;
}

// The source is read completely into memory before the target is touched, so a failed read leaves
// the target as it was. Memory use grows with the file.
Result<void> copy_file(std::string_view from, std::string_view to) {
    const auto bytes = read_file(from);
    if (bytes.failed()) return bytes.error();
    return write_file_atomic(to, bytes.value());
}

Result<std::vector<FolderItem>> list_entries(std::string_view dir) {
    auto entries = list_folder(dir);
    if (entries.failed()) return entries.error();
    std::vector<FolderItem> items;
    // Folders keep the size 0 they started with in list_folder.
    for (auto& e : entries.value()) items.push_back({std::move(e.name), e.directory, e.size});
    return items;
}

}  // namespace platform
