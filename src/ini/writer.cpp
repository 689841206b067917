#include "ini/writer.h"

namespace ini {

std::string value_text(const ConfigValue& v) {
    return std::visit([](const auto& x) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) return x;
        else return value_text(x);
    }, v);
}

RewriteResult rewrite_lines(std::string_view text, const ConfigDict&) { return {std::string(text), 0}; }

}  // namespace ini
