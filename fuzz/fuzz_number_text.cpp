// Number texts: what reads as a number, as a whole number, and the two
// written forms read back as the same double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "ini/number_text.h"

using namespace quorvane_fuzz;

// Uses the same bytes twice: first as text, then, when there are enough, with the leading ones
// copied into a double. The text half compares the reader with a reference and then writes each
// finite result out and reads it again. The raw half reaches bit patterns that short texts seldom
// give. Throughout, value_text must restore the exact bits, while short_form need only give an
// equal number.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto whole = ini::reads_as_whole_number(text);
    const auto number = ini::reads_as_number(text);
    // The reference's own trim and std::from_chars reading.
    const auto model = decimal_number(trim(text));
    // Once both agree on having a value, the next line can dereference both.
    check(number.has_value() == model.has_value(), "number or not differs from the reference");
    if (number) check(std::memcmp(&*number, &*model, sizeof(double)) == 0, "number differs from the reference");
    if (whole) {
        check(number.has_value(), "a whole number that is not a number");
        const std::string& d = whole->digits;
        check(!d.empty() && d != "-" && d != "-0", "whole number digits malformed");
        const std::size_t first = d[0] == '-' ? 1 : 0;
        // Skips the sign, then allows a zero only as the sole digit: "0" has size 0 + 1 and
        // passes, "-07" has size 3 and a zero at index 1 and fails.
        check(d.size() == first + 1 || d[first] != '0', "whole number with a leading zero");
        const auto again = ini::reads_as_number(d);
        // Compared with ==, since the digits cannot be "-0" and so cannot carry a negative zero's
        // sign.
        check(again && (*again == *number), "whole number digits read as another number");
    }
    if (number) {
        check(!std::isnan(*number), "a number text gave not-a-number");
        // Infinity is accepted as a result but skips the round trips.
        if (std::isfinite(*number)) {
            const auto back = ini::reads_as_number(ini::value_text(*number));
            check(back && std::memcmp(&*back, &*number, sizeof(double)) == 0, "value text does not read back");
            const auto shown = ini::reads_as_number(ini::short_form(*number));
            check(shown && *shown == *number, "short form does not read back");
        }
    }
    // Any double from the raw bytes: the written form reads back bit for bit.
    if (size >= sizeof(double)) {
        double v;
        std::memcpy(&v, data, sizeof v);
        if (std::isfinite(v)) {
            const auto back = ini::reads_as_number(ini::value_text(v));
            check(back && std::memcmp(&*back, &v, sizeof v) == 0, "value text of raw double does not read back");
            // A second reader catches an error that value_text and reads_as_number might share.
            const auto independent = decimal_number(ini::value_text(v));
            check(independent && std::memcmp(&*independent, &v, sizeof v) == 0,
                  "value text of raw double does not read back by from_chars");
            const auto shown = ini::reads_as_number(ini::short_form(v));
            check(shown && *shown == v, "short form of raw double does not read back");
        }
    }
    return 0;
}
