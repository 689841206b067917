#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <string_view>

namespace platform {

Result<std::string> random_letters_and_digits(std::size_t length) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Bytes of 248 and above are drawn again, so that each of the 62
    // characters comes up equally often (248 = 4 * 62).
    std::string out;
    while (out.size() < length) {
        unsigned char bytes[64];
        const NTSTATUS status =
            BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) return Error{static_cast<unsigned long>(status), "系统随机数生成失败", false};
        for (const unsigned char b : bytes)
            if (b < 248 && out.size() < length) out += alphabet[b % alphabet.size()];
    }
    return out;
}

}  // namespace platform
