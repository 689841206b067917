#include "platform/instance_lock.h"

#include <windows.h>

#include <cstdint>

#include "platform/handles.h"
#include "platform/text.h"

namespace platform {
namespace {

// The folder as the file system names it, in capitals; the spelling given
// when the folder cannot be opened.
std::wstring canonical_folder(const std::wstring& folder) {
    std::wstring path = folder;
    unique_file f(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (f) {
        std::wstring final_path(32768, L'\0');
        const DWORD n = GetFinalPathNameByHandleW(f.get(), final_path.data(), static_cast<DWORD>(final_path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n > 0 && n < final_path.size()) path.assign(final_path.data(), n);
    }
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    if (!path.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()),
                      path.data(), static_cast<int>(path.size()), nullptr, nullptr, 0);
    return path;
}

std::wstring hex_of(std::uint64_t v) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring out(16, L'0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 0xF];
    return out;
}

std::wstring wide_name(const std::string& folder) {
    // FNV-1a over the UTF-16 units: a short name that only this folder gives.
    std::uint64_t h = 14695981039346656037ull;
    for (wchar_t c : canonical_folder(to_wide(folder))) {
        h ^= static_cast<std::uint16_t>(c);
        h *= 1099511628211ull;
    }
    return L"Local\\Quorvane-" + hex_of(h);
}

}  // namespace

struct InstanceLock::Impl {
    unique_handle mutex;
    unique_handle slot;  // a shared page that holds the first run's window
    bool first = false;
};

InstanceLock::InstanceLock(const std::string& folder) : impl_(std::make_unique<Impl>()) {
    const std::wstring name = wide_name(folder);
    SetLastError(ERROR_SUCCESS);  // a new mutex leaves the code as it was
    impl_->mutex = unique_handle(CreateMutexW(nullptr, FALSE, name.c_str()));
    // Without a mutex there is nothing to share: run as the only one.
    impl_->first = !impl_->mutex || GetLastError() != ERROR_ALREADY_EXISTS;
    const std::wstring slot_name = name + L"-window";
    if (impl_->first)
        impl_->slot = unique_handle(
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(std::uint64_t), slot_name.c_str()));
    else
        impl_->slot = unique_handle(OpenFileMappingW(FILE_MAP_READ, FALSE, slot_name.c_str()));
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::first() const { return impl_->first; }

void InstanceLock::publish(NativeWindow window) {
    if (!impl_->first || !impl_->slot) return;
    void* view = MapViewOfFile(impl_->slot.get(), FILE_MAP_WRITE, 0, 0, sizeof(std::uint64_t));
    if (!view) return;
    // A window handle is 32 bits wide across processes, also in 64-bit ones.
    *static_cast<volatile std::uint64_t*>(view) = reinterpret_cast<std::uintptr_t>(window);
    UnmapViewOfFile(view);
}

bool InstanceLock::bring_first_to_front() const {
    if (impl_->first || !impl_->slot) return false;
    void* view = MapViewOfFile(impl_->slot.get(), FILE_MAP_READ, 0, 0, sizeof(std::uint64_t));
    if (!view) return false;
    const auto value = *static_cast<volatile std::uint64_t*>(view);
    UnmapViewOfFile(view);
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    if (!window || !IsWindow(window)) return false;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    // This run was just started by the user, so it may hand the foreground on.
    SetForegroundWindow(window);
    return true;
}

std::string InstanceLock::name_for(const std::string& folder) { return to_utf8(wide_name(folder)); }

}  // namespace platform
