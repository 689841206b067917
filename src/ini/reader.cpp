#include "ini/reader.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "ini/lines.h"
#include "ini/number_text.h"

namespace ini {
namespace {

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

IniValue typed_value(std::string_view value_text) {
    if (equals_ignoring_ascii_case(value_text, "true")) return true;
    if (equals_ignoring_ascii_case(value_text, "false")) return false;
    if (const auto number = reads_as_number(value_text)) return *number;
    return std::string(value_text);
}

// The catalogue's distinct keys, for one look-up per line; most lines of a
// real file hold keys the editor doesn't offer and stop at the filter.
class KeyIndex {
public:
    explicit KeyIndex(Catalogue catalogue) {
        for (const auto& section : catalogue) {
            for (const auto& option : section.options) {
                if (slots_.emplace(option.key, slots_.size()).second) filter_.add(option.key);
            }
        }
    }

    std::size_t size() const { return slots_.size(); }

    // The slot of a key, or none.
    std::optional<std::size_t> find(std::string_view key) const {
        if (!filter_.may_hold(key)) return std::nullopt;
        const auto it = slots_.find(key);
        if (it == slots_.end()) return std::nullopt;
        return it->second;
    }

    template <class Fn>
    void each(Fn&& fn) const {
        for (const auto& [key, slot] : slots_) fn(key, slot);
    }

private:
    std::unordered_map<std::string_view, std::size_t> slots_;
    detail::KeyFilter filter_;
};

}  // namespace

IniValues read_values(std::string_view text, Catalogue catalogue, IniTexts* texts) {
    // A byte-order mark is no part of the first key.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const KeyIndex index(catalogue);
    // The first line of each key that has something after its "=".
    std::vector<std::optional<std::string_view>> found(index.size());
    std::size_t missing = index.size();

    detail::for_each_line(text, [&](std::string_view line, bool) {
        if (missing == 0) return;
        std::string_view key;
        const std::size_t eq = detail::line_key(line, key);
        if (eq == std::string_view::npos) return;
        const auto slot = index.find(key);
        if (!slot || found[*slot]) return;
        if (eq + 1 == line.size()) return;  // nothing after the "="
        found[*slot] = detail::trim(line.substr(eq + 1));
        --missing;
    });

    IniValues values;
    index.each([&](std::string_view key, std::size_t slot) {
        if (!found[slot]) return;
        values.emplace(std::string(key), typed_value(*found[slot]));
        if (texts) texts->emplace(std::string(key), std::string(*found[slot]));
    });
    return values;
}

}  // namespace ini
