#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/path_root.h"
#include "platform/text.h"

namespace platform {
namespace {

std::optional<std::size_t>& write_fault() {
    static std::optional<std::size_t> fault;
    return fault;
}

// ERROR_DIRECTORY_NOT_SUPPORTED; mingw-w64's headers lack the name.
constexpr DWORD directory_not_supported = 336;

// The absolute form of a path, so that a later change of the current folder
// cannot send the temporary file and the swap to different places; in its
// long form, so that no path is held to the old 260-character limit (the
// temporary file beside a target is some 20 characters longer still).
Result<std::wstring> full_path(std::wstring_view path) {
    const std::wstring in(path);
    std::wstring out;
    DWORD size = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    while (size > 0) {
        out.assign(size, L'\0');
        const DWORD n = GetFullPathNameW(in.c_str(), size, out.data(), nullptr);
        if (n == 0) break;
        if (n < size) {
            out.resize(n);
            return long_path_form(std::wstring_view(out));
        }
        size = n;
    }
    const DWORD code = GetLastError();
    return system_error(code == ERROR_SUCCESS ? ERROR_INVALID_NAME : code);
}

// The path as the file functions take it at any length; one that has no full
// form (an empty one) as it is, for the system to refuse.
std::wstring win_path(std::string_view path) {
    std::wstring wide = to_wide(path);
    if (wide.empty()) return wide;
    auto full = full_path(wide);
    return full.ok() ? std::move(full).value() : wide;
}

bool is_dir_w(const std::wstring& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A root ("C:\", "\\?\C:\", "\\?\UNC\server\share\") is its own parent and
// keeps its separator.
std::wstring parent_of(const std::wstring& p) {
    const std::size_t root = path_root_length(std::wstring_view(p));
    const auto pos = p.find_last_of(L"\\/");
    if (pos == std::wstring::npos || p.size() <= root) return p;
    if (pos < root) return p.substr(0, root);
    return p.substr(0, pos);
}

std::wstring unique_suffix() {
    static std::atomic<unsigned long> counter{0};
    char buf[64];
    char* end = buf;
    *end++ = '.';
    end = std::to_chars(end, buf + sizeof buf, GetCurrentProcessId()).ptr;
    *end++ = '-';
    end = std::to_chars(end, buf + sizeof buf, ++counter).ptr;
    *end++ = '-';
    end = std::to_chars(end, buf + sizeof buf, GetTickCount64() & 0xFFFFFF, 16).ptr;
    return to_wide(std::string_view(buf, static_cast<std::size_t>(end - buf))) + L".tmp";
}

// Writes the bytes to the open file.
Result<void> write_all(HANDLE h, std::string_view bytes) {
    std::size_t limit = bytes.size();
    const bool fault = write_fault().has_value() && *write_fault() < bytes.size();
    if (fault) limit = *write_fault();
    std::size_t done = 0;
    while (done < limit) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(limit - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr)) return last_error();
        done += wrote;
    }
    if (fault) return system_error(ERROR_DISK_FULL);
    return {};
}

}  // namespace

bool path_exists(std::string_view path) {
    return GetFileAttributesW(win_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_directory(std::string_view path) { return is_dir_w(win_path(path)); }

Result<std::string> read_file(std::string_view path) {
    unique_file f(CreateFileW(win_path(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED && is_directory(path)) return system_error(directory_not_supported);
        return system_error(code);
    }
    std::string bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(f.get(), &size) && size.QuadPart > 0)
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(f.get(), buffer, sizeof buffer, &got, nullptr)) return last_error();
        if (got == 0) return bytes;
        bytes.append(buffer, got);
    }
}

Result<void> write_file_atomic(std::string_view path, std::string_view bytes, Flush flush) {
    const auto full = full_path(to_wide(path));
    if (full.failed()) return full.error();
    const std::wstring& target = full.value();
    // Windows refuses to swap onto a read-only file; Wine replaces it and
    // drops the attribute. Refused here on both, before anything is made.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return system_error(ERROR_ACCESS_DENIED);

    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = target + unique_suffix();
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            code = GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return system_error(code);
        }
    }
    if (h == INVALID_HANDLE_VALUE) return system_error(code);
    unique_file file(h);

    auto abandon = [&](Error error) -> Result<void> {
        file.reset();
        DeleteFileW(temp.c_str());
        return error;
    };
    if (auto written = write_all(file.get(), bytes); written.failed()) return abandon(written.error());
    const bool to_disk = flush == Flush::to_disk;
    if (to_disk && !FlushFileBuffers(file.get())) return abandon(last_error());
    if (!CloseHandle(file.release())) return abandon(last_error());
    if (!MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | (to_disk ? MOVEFILE_WRITE_THROUGH : 0)))
        return abandon(last_error());
    return {};
}

Result<void> check_replaceable(std::string_view path) {
    const std::wstring p = win_path(path);
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return system_error(directory_not_supported);
    if (attributes & FILE_ATTRIBUTE_READONLY) return system_error(ERROR_ACCESS_DENIED);
    // The swap needs to delete the old file: a holder that does not share
    // that refuses this open as it would refuse the swap.
    unique_file f(CreateFileW(p.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return last_error();
    return {};
}

Result<void> create_directories(std::string_view path) {
    auto full = full_path(to_wide(path));
    if (full.failed()) return full.error();
    std::wstring dir = std::move(full).value();
    const std::size_t root = path_root_length(std::wstring_view(dir));
    while (dir.size() > root && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();

    // Climb to the nearest folder that exists, then create downwards.
    std::vector<std::wstring> missing;
    while (!is_dir_w(dir)) {
        missing.push_back(dir);
        const std::wstring up = parent_of(dir);
        if (up == dir) break;
        dir = up;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (CreateDirectoryW(it->c_str(), nullptr)) continue;
        const DWORD code = GetLastError();
        // Made meanwhile by someone else: as good as made here.
        if (code == ERROR_ALREADY_EXISTS && is_dir_w(*it)) continue;
        // The system's text ("the file already exists") does not say that
        // the entry in the way is a file where a folder belongs.
        if ((code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) &&
            GetFileAttributesW(it->c_str()) != INVALID_FILE_ATTRIBUTES) {
            Error e = system_error(code);
            e.text = "“" + to_utf8(ordinary_path_form(std::wstring_view(*it))) + "” 是一个文件，这里需要的是文件夹";
            return e;
        }
        return system_error(code);
    }
    return {};
}

Error system_error(unsigned long code) {
    Error e;
    e.code = code;
    e.text = error_text(code);
    e.refused = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
                code == ERROR_ACCESS_DENIED;
    return e;
}

Error last_error() { return system_error(GetLastError()); }

std::string error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0,
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (n > 0 && buffer) text.assign(buffer, n);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    if (!text.empty()) return to_utf8(text);

    char hex[8];
    const auto r = std::to_chars(hex, hex + sizeof hex, code, 16);
    std::string digits(hex, r.ptr);
    for (auto& c : digits)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return "错误代码 0x" + std::string(8 - digits.size(), '0') + digits;
}

void set_write_fault(std::optional<std::size_t> fail_after_bytes) {
    write_fault() = fail_after_bytes;
}

Result<void> create_folder(std::string_view path) {
    if (!CreateDirectoryW(win_path(path).c_str(), nullptr)) return last_error();
    return {};
}

Result<void> remove_empty_folder(std::string_view path) {
    if (RemoveDirectoryW(win_path(path).c_str())) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return system_error(code);
}

Result<void> remove_file(std::string_view path) {
    if (DeleteFileW(win_path(path).c_str())) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return system_error(code);
}

namespace {

DWORD CALLBACK bytes_copied(LARGE_INTEGER, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                            HANDLE, LPVOID data) {
    const auto* report = static_cast<const std::function<void(std::uint64_t)>*>(data);
    if (*report) (*report)(static_cast<std::uint64_t>(done.QuadPart));
    return PROGRESS_CONTINUE;
}

// Reads up to size bytes; fewer only at the end of the file.
Result<DWORD> read_some(HANDLE h, char* buffer, DWORD size) {
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(h, buffer + total, size - total, &got, nullptr)) return last_error();
        if (got == 0) break;
        total += got;
    }
    return total;
}

}  // namespace

Result<void> copy_file_bytes(std::string_view from, std::string_view to,
                             const std::function<void(std::uint64_t)>& progress) {
    void* report = const_cast<void*>(static_cast<const void*>(&progress));
    const std::wstring target = win_path(to);
    if (!CopyFileExW(win_path(from).c_str(), target.c_str(), &bytes_copied, report, nullptr, 0)) return last_error();
    // The copy takes the source's attributes too: from a backup the host made
    // read-only, the file put in its place would keep every later write out.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    if ((attributes & FILE_ATTRIBUTE_READONLY) &&
        !SetFileAttributesW(target.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
        return last_error();
    // Wine never calls the routine: the whole size at the end, on both.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (progress && GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data))
        progress((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return {};
}

Result<void> move_replacing(std::string_view from, std::string_view to) {
    if (!MoveFileExW(win_path(from).c_str(), win_path(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return last_error();
    return {};
}

Result<bool> same_content(std::string_view a, std::string_view b) {
    const auto open = [](std::string_view path) {
        return unique_file(CreateFileW(win_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    };
    unique_file fa = open(a);
    if (!fa) return last_error();
    unique_file fb = open(b);
    if (!fb) return last_error();
    LARGE_INTEGER sa{}, sb{};
    if (!GetFileSizeEx(fa.get(), &sa) || !GetFileSizeEx(fb.get(), &sb)) return last_error();
    if (sa.QuadPart != sb.QuadPart) return false;
    constexpr DWORD piece = 1 << 20;
    std::vector<char> ba(piece), bb(piece);
    for (;;) {
        const auto ga = read_some(fa.get(), ba.data(), piece);
        if (ga.failed()) return ga.error();
        const auto gb = read_some(fb.get(), bb.data(), piece);
        if (gb.failed()) return gb.error();
        if (ga.value() != gb.value() || std::memcmp(ba.data(), bb.data(), ga.value()) != 0) return false;
        if (ga.value() < piece) return true;
    }
}

}  // namespace platform
