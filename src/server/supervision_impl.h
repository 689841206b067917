// Internals shared by the supervision files of server/.
#pragma once

#include <memory>
#include <utility>

#include "server/supervision.h"

namespace server {

// The words of the safe stop for a console it cannot use.
inline constexpr const char* NOT_RUNNING_TEXT = "服务器未在运行";
inline constexpr const char* NO_PASSWORD_TEXT = "未设置管理员密码";

// A callback for later: it does nothing once the supervisor has gone.
template <class Fn>
auto Supervisor::guarded(Fn fn) {
    return [life = std::weak_ptr<int>(life_), fn = std::move(fn)](auto&&... args) {
        if (life.expired()) return;
        fn(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace server
