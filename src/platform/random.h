// Random text from the system's cryptographic generator.
#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"

namespace platform {

// length characters, each one of A-Z, a-z and 0-9 with equal chance.
Result<std::string> random_letters_and_digits(std::size_t length);

}  // namespace platform
