// A small modal dialog that offers a list to pick one entry from, with a
// line of text above it and OK / Cancel. A test puts its own handler in its
// place, as for the message boxes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The index of the entry chosen (the first is selected at the start), or
// nullopt when the user cancelled or there was nothing to choose.
std::optional<std::size_t> choose_from_list(const std::string& title, const std::string& prompt,
                                            const std::vector<std::string>& items, const std::string& ok_caption);

using ListChoiceHandler = std::function<std::optional<std::size_t>(
    const std::string& title, const std::string& prompt, const std::vector<std::string>& items)>;
// Replaces the real dialog (an empty handler restores it); returns the one in place.
ListChoiceHandler set_list_choice_handler(ListChoiceHandler handler);

}  // namespace platform
