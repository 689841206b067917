// The outcome of an operation that can fail, the same for files, processes
// and the savers: a value, or the system's error code with its text and
// whether the failure was a refusal.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
    unsigned long code = 0;  // the system error code; 0 for a failure of our own
    std::string text;        // the system's own description of it; ours for our own
    // Another program holds the file (sharing or lock violation) or access
    // was denied: the callers tell this apart from every other failure.
    bool refused = false;
    // The file or folder it failed on, when one operation works through many
    // (a whole folder copied or removed); empty otherwise.
    std::string path = {};
    // Another program holds the file: a sharing or lock violation only.
    bool held() const { return code == 32 || code == 33; }
    // Short identifier of the kind of failure, for log lines: "SharingViolation",
    // "LockViolation", "AccessDenied", "FileNotFound", "PathNotFound",
    // "AlreadyExists", "DiskFull", "InvalidName", "PathTooLong", "IsADirectory",
    // for a connection "ConnectionRefused", "TimedOut", "ConnectionClosed",
    // or "OSError" for every other code.
    std::string kind() const;
};

// The failure of a system call from its code (GetLastError()), with the
// system's text; a sharing, lock or access-denied code counts as refused.
// Windows only.
Error system_error(unsigned long code);
// system_error(GetLastError()): call it at once after the failed call.
Error last_error();

// No conversion to bool on purpose: ok() and failed() say which way a test
// goes, so code written for a "value means failure" error cannot compile
// against it with its meaning turned round.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    bool failed() const { return !ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const Error& error() const { return std::get<1>(v_); }
    // The value, or the fallback when it failed (the error is dropped).
    T value_or(T fallback) const& { return ok() ? std::get<0>(v_) : std::move(fallback); }
    T value_or(T fallback) && { return ok() ? std::get<0>(std::move(v_)) : std::move(fallback); }

    // Succeeded with that value.
    bool operator==(const T& value) const
        requires std::equality_comparable<T>
    {
        return ok() && std::get<0>(v_) == value;
    }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    bool failed() const { return error_.has_value(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

}  // namespace platform
