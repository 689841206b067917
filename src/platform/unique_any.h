// The owning handle template, free of <windows.h>: platform/handles.h gives
// the handle types and their close functions.
#pragma once

#include <utility>

namespace platform {

// Holds one handle and closes it with Close when the object goes or takes another; moves leave
// Null behind in the source, so two objects never close the same handle.
template <typename T, typename Close, T Null = T{}>
class unique_any {
public:
    unique_any() noexcept = default;
    explicit unique_any(T h) noexcept : h_(h) {}
    ~unique_any() { reset(); }
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    unique_any(unique_any&& o) noexcept : h_(std::exchange(o.h_, Null)) {}
    unique_any& operator=(unique_any&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, Null));
        return *this;
    }

    T get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Null; }
    T release() noexcept { return std::exchange(h_, Null); }
    void reset(T h = Null) noexcept {
        // The new value is stored before the old one is closed, so code that Close runs into
        // already finds the new state here.
        T old = std::exchange(h_, h);
        if (old != Null) Close{}(old);
    }

private:
    T h_ = Null;
};

}  // namespace platform
