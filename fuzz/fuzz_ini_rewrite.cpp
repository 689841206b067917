// Line rewriting: the input's first bytes choose a map (catalogue keys and
// made-up ones, every kind of value), the rest is the file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "ini/catalogue.h"
#include "ini/writer.h"

using namespace quorvane_fuzz;

namespace {

std::vector<std::string_view> catalogue_keys() {
    std::vector<std::string_view> keys;
    for (ini::Catalogue c : {ini::GAME_CONFIG_OPTIONS, ini::GAME_USER_SETTINGS_OPTIONS})
        for (const auto& s : c)
            for (const auto& o : s.options) keys.push_back(o.key);
    return keys;
}

// The value as the line must hold it: texts and whole numbers as they are;
// a double in a form that reads back as the same double, bit for bit.
bool written_as(std::string_view text, const ini::ConfigValue& value) {
    if (const auto* t = std::get_if<std::string>(&value)) return text == *t;
    if (const auto* w = std::get_if<ini::WholeNumber>(&value)) return text == w->digits;
    const double v = std::get<double>(value);
    if (std::isnan(v)) return text == "nan";
    if (std::isinf(v)) return text == (v > 0 ? "inf" : "-inf");
    const auto back = decimal_number(text);
    return back && std::memcmp(&*back, &v, sizeof v) == 0;
}

// Values come from a single-line entry: no line breaks in them.
std::string one_line(std::string s) {
    for (auto& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto keys = catalogue_keys();
    FuzzedDataProvider in(data, size);
    ini::ConfigDict dict;
    const int entries = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < entries; ++i) {
        std::string key = in.ConsumeBool() ? std::string(keys[in.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)])
                                           : one_line(in.ConsumeRandomLengthString(24));
        ini::ConfigValue value;
        switch (in.ConsumeIntegralInRange(0, 2)) {
            case 0: value = in.ConsumeFloatingPoint<double>(); break;
            case 1: {
                std::string digits = std::to_string(in.ConsumeIntegral<std::int64_t>());
                if (in.ConsumeBool()) digits += "123456789012345678901234";
                value = ini::WholeNumber{digits};
                break;
            }
            default: value = one_line(in.ConsumeRandomLengthString(16)); break;
        }
        dict[key] = value;
    }
    const std::string text = in.ConsumeRemainingBytesAsString();

    const auto result = ini::rewrite_lines(text, dict);
    // A byte-order mark at the start stays, and is no part of the first line.
    const std::string_view bom = "\xEF\xBB\xBF";
    const bool has_bom = std::string_view(text).starts_with(bom);
    check(std::string_view(result.text).starts_with(bom) == has_bom, "the byte-order mark was lost or gained");
    const auto before = split_lines(std::string_view(text).substr(has_bom ? bom.size() : 0));
    const auto after = split_lines(std::string_view(result.text).substr(has_bom ? bom.size() : 0));
    check(before.size() == after.size(), "line count changed");

    long long expected_count = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto& b = before[i];
        const auto& a = after[i];
        std::string key;
        std::size_t lead_size = 0;
        const bool offered = key_of(b.text, key, &lead_size) && dict.count(key);
        if (!offered) {
            check(a.text == b.text, "a line not in the map changed");
            check(a.has_break == b.has_break, "a line lost or gained its break");
            continue;
        }
        ++expected_count;
        const std::string lead = b.text.substr(0, lead_size);
        check(trim(lead).empty(), "leading white space is not white space");
        const std::string start = lead + key + "=";
        check(a.text.starts_with(start), "rewritten line has the wrong form");
        check(written_as(std::string_view(a.text).substr(start.size()), dict.at(key)), "rewritten line has the wrong value");
        check(a.has_break, "a rewritten line has no break");
    }
    check(result.count == expected_count, "count differs from the lines whose key is in the map");

    // Every break in the output is CR LF.
    for (std::size_t i = 0; i < result.text.size(); ++i) {
        if (result.text[i] == '\n') check(i > 0 && result.text[i - 1] == '\r', "a lone LF in the output");
        if (result.text[i] == '\r') check(i + 1 < result.text.size() && result.text[i + 1] == '\n', "a lone CR in the output");
    }
    return 0;
}
