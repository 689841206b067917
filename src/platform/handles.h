// Owning handles: one small template over a handle type and its close
// function. Platform-internal (includes <windows.h>).
#pragma once

#include <windows.h>

#include <utility>

#include "platform/unique_any.h"

namespace platform {

struct close_handle { void operator()(HANDLE h) const noexcept { ::CloseHandle(h); } };
// Declared for the widgets' header too, which holds windows without <windows.h>.
struct destroy_window { void operator()(HWND h) const noexcept { ::DestroyWindow(h); } };
struct delete_gdi { void operator()(HGDIOBJ h) const noexcept { ::DeleteObject(h); } };
struct destroy_icon { void operator()(HICON h) const noexcept { ::DestroyIcon(h); } };
struct delete_dc { void operator()(HDC h) const noexcept { ::DeleteDC(h); } };

// Kernel handles whose "none" is NULL (processes, threads, events).
using unique_handle = unique_any<HANDLE, close_handle>;
// CreateFileW's "none" is INVALID_HANDLE_VALUE; not a constant expression, so
// a wrapper of its own.
class unique_file {
public:
    unique_file() noexcept = default;
    explicit unique_file(HANDLE h) noexcept : h_(h) {}
    ~unique_file() { reset(); }
    unique_file(const unique_file&) = delete;
    unique_file& operator=(const unique_file&) = delete;
    unique_file(unique_file&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
    unique_file& operator=(unique_file&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, INVALID_HANDLE_VALUE));
        return *this;
    }
    HANDLE get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE release() noexcept { return std::exchange(h_, INVALID_HANDLE_VALUE); }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) noexcept {
        HANDLE old = std::exchange(h_, h);
        if (old != INVALID_HANDLE_VALUE && old != nullptr) ::CloseHandle(old);
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// A function of a system DLL (loaded from the system folder if need be),
// looked up at run time: newer ones are missing on older Windows; nullptr then.
template <typename Fn>
Fn system_function(const wchar_t* dll, const char* name) {
    HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

using unique_hwnd = unique_any<HWND, destroy_window>;
using unique_hfont = unique_any<HFONT, delete_gdi>;
using unique_hbrush = unique_any<HBRUSH, delete_gdi>;
using unique_hicon = unique_any<HICON, destroy_icon>;
using unique_hdc = unique_any<HDC, delete_dc>;

}  // namespace platform
