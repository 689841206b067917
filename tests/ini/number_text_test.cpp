/*
 * Checks number conversion in both directions using tables of inputs and exact results.
 * reads_as_number turns text into an optional double, and reads_as_whole_number into a WholeNumber
 * that keeps its digits as text; short_form and value_text write numbers out. The writers differ
 * on whole doubles: 1.0 becomes "1" in short_form but "1.0" in value_text, and 1e16 is spelled out
 * by the first but "1e+16" in the second. The last test joins the directions by reading written
 * text back.
 */
#include "ini/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using ini::reads_as_number;
using ini::reads_as_whole_number;
using ini::short_form;
using ini::value_text;
using ini::WholeNumber;

constexpr double inf = std::numeric_limits<double>::infinity();

// Equal as doubles, telling -0.0 from 0.0.
void expect_same_double(double expected, double actual, const char* what) {
    // 0.0 == -0.0 is true, so the value comparison below cannot see the sign of a zero; this line
    // does.
    EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << what;
    // Exact equality, with no tolerance: a result one rounding step away fails. A NaN could not
    // pass, as it never equals itself.
    EXPECT_EQ(expected, actual) << what;
}

// An accepted text has an optional sign, digits with an optional point before, among or after
// them, and an optional exponent, with white space around it, Unicode spaces included. A value too
// large is still a number and reads as infinity.
TEST(ReadsAsNumber, AcceptsTheDecimalGrammar) {
    struct Case {
        const char* text;
        double value;
    };
    // 9007199254740993 lies halfway between the doubles ending in 992 and 994, and the even
    // significand wins, giving 992; 995 goes up to 996 by the same rule. A zero stays zero under a
    // huge exponent, even one too long for a 64-bit integer. Literals such as "\xA0" "7" are split
    // because a hex escape would otherwise take the following 7 as another of its digits.
    const Case cases[] = {
        {"5", 5},
        {"-5", -5},
        {"+5", 5},
        {"5.", 5},
        {".5", 0.5},
        {"-.5", -0.5},
        {"+.5e1", 5},
        {"1.000000", 1},
        {"1e3", 1000},
        {"1E3", 1000},
        {"+2.5E-3", 0.0025},
        {"2.e2", 200},
        {"300", 300},
        {"0.2", 0.2},
        {"007", 7},
        {"1e+3", 1000},
        {"  7  ", 7},
        {"\t7\r\n", 7},
        {"\xC2\xA0" "7\xE3\x80\x80", 7},          // no-break space, ideographic space
        {"\xE2\x80\x82" "7\xE2\x80\xA8", 7},      // en space, line separator
        {"0.0001", 0.0001},
        {"1e-5", 1e-5},
        {"1e16", 1e16},
        {"9007199254740993", 9007199254740992.0},  // ties to even
        {"9007199254740995", 9007199254740996.0},
        {"5e-324", 5e-324},                        // smallest denormal
        {"3e-324", 5e-324},                        // rounds up to it
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623158e308", 1.7976931348623157e308},  // still rounds down
        {"1e309", inf},
        {"-1e309", -inf},
        {"1e99999999999999999999999", inf},
        {"123456789012345678901234567890e-30", 0.12345678901234568},
        {"0e99999999999999999999", 0},
        {"1234567890123456789012345", 1.2345678901234568e24},
    };
    for (const auto& c : cases) {
        const auto v = reads_as_number(c.text);
        // Reading an empty optional is undefined, so a refused text must stop the test before *v
        // is used.
        ASSERT_TRUE(v.has_value()) << c.text;
        expect_same_double(c.value, *v, c.text);
    }
}

// Underflow is accepted, not refused. 2e-324 is below half the smallest denormal (about 2.47e-324)
// and goes to zero, whereas 3e-324 in the table above is past half and rounds up.
TEST(ReadsAsNumber, TinyValuesRoundToZeroOfTheirSign) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"2e-324", 0.0},
        {"0.000000000000000000000000000000000000000000000001e-300", 0.0},
        {"-0", -0.0},
        {"-0.0", -0.0},
        {"1e-99999999999999999999999", 0.0},
    };
    for (const auto& c : cases) {
        const auto v = reads_as_number(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        expect_same_double(c.value, *v, c.text);
    }
}

TEST(ReadsAsNumber, RejectsEverythingElse) {
    // The whole text must match: a trailing "x" or "f" spoils it, and an exponent needs at least
    // one digit. Hexadecimal and the words for infinity and NaN are refused too, although strtod
    // would take them.
    const char* cases[] = {
        "",      " ",     ".",      "+",       "-",        "+.",      "1e",     "e5",
        "1e+",   "1.2.3", "1,5",    "0x10",    "0X10",     "1_000",   "inf",    "-inf",
        "Infinity", "nan", "NaN",   "1e5.0",   "1 2",      "--1",     "+-1",    "1f",
        "abc",   "true",  "1.5e3x", "\xEF\xBC\x91",  // full-width digit one
        "\xD9\xA1",                                 // Arabic-Indic digit one
        "1\xE2\x80\x8B",                            // zero-width space is not white space
        "\xEF\xBB\xBF" "1",                         // byte-order mark is not white space
        "0x1p3", "1e0x1", ".e1", "e",
    };
    for (const char* c : cases) EXPECT_FALSE(reads_as_number(c).has_value()) << c;
}

// The digits are normalised: surrounding white space, a plus sign and leading zeros go, and a
// minus stays unless the value is zero. So "-007" gives "-7" and "-0" gives "0", while
// reads_as_number keeps the sign of "-0". Since the digits stay text, length is not bounded by an
// integer type.
TEST(ReadsAsWholeNumber, KeepsEveryDigit) {
    struct Case {
        const char* text;
        const char* digits;
    };
    const Case cases[] = {
        {"1", "1"},
        {"7", "7"},
        {" 7 ", "7"},
        {"+7", "7"},
        {"007", "7"},
        {"-3", "-3"},
        {"-0", "0"},
        {"+000", "0"},
        {"-007", "-7"},
        {"1234567890123456789012345", "1234567890123456789012345"},  // 25 digits
        {"-98765432109876543210987654321", "-98765432109876543210987654321"},
        {"9223372036854775808", "9223372036854775808"},  // one beyond int64
        {"\xE3\x80\x80" "42\xC2\xA0", "42"},
    };
    for (const auto& c : cases) {
        const auto w = reads_as_whole_number(c.text);
        ASSERT_TRUE(w.has_value()) << c.text;
        EXPECT_EQ(c.digits, w->digits) << c.text;
        // Writing adds nothing to the digits, so normalised text passes through unchanged.
        EXPECT_EQ(c.digits, value_text(*w)) << c.text;
    }
}

// A point or an exponent disqualifies a text even when its value is whole. "1.0" and "1e5" fit the
// reads_as_number grammar but are refused here, which keeps the two kinds of number apart.
TEST(ReadsAsWholeNumber, RejectsAnythingButSignAndDigits) {
    const char* cases[] = {"", " ", "+", "-", "1.", "1.0", ".5", "1e5", "1_000", "1,000",
                           "0x10", "+-1", "1 2", "\xEF\xBC\x91", "inf", "abc"};
    for (const char* c : cases) EXPECT_FALSE(reads_as_whole_number(c).has_value()) << c;
}

TEST(ShortForm, WholeValuesInFullDigitsOthersShortest) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values never get an exponent, and the sign of zero is dropped. Others use the fewest
    // digits that identify the double, switching to an exponent below 0.0001: 0.00015 stays as it
    // is, 1.5e-5 becomes "1.5e-05". 4503599627370495.5 is the largest double with a fraction, as
    // from 2^52 upwards the spacing is at least 1.
    const Case cases[] = {
        {1.0, "1"},
        {300, "300"},
        {-5, "-5"},
        {0.0, "0"},
        {-0.0, "0"},
        {1e20, "100000000000000000000"},
        {1e16, "10000000000000000"},
        {1e23, "99999999999999991611392"},  // the double's own digits
        {9007199254740993.0, "9007199254740992"},
        {0.2, "0.2"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00015, "0.00015"},
        {1e-5, "1e-05"},
        {1.5e-5, "1.5e-05"},
        {-1.5e-5, "-1.5e-05"},
        {5e-324, "5e-324"},
        {123456.789, "123456.789"},
        {4503599627370495.5, "4503599627370495.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, short_form(c.value)) << c.text;
}

TEST(ShortForm, MaxDoubleHasAllItsDigits) {
    const std::string s = short_form(1.7976931348623157e308);
    // The largest double needs 309 digits, so any buffer behind short_form must hold that many,
    // plus a sign for its negative.
    EXPECT_EQ(309u, s.size());
    EXPECT_EQ("17976931348623157", s.substr(0, 17));
    EXPECT_EQ(s, std::string("179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"));
}

TEST(ShortForm, NonFiniteValuesHaveAText) {
    EXPECT_EQ("inf", short_form(inf));
    EXPECT_EQ("-inf", short_form(-inf));
    EXPECT_EQ("nan", short_form(std::numeric_limits<double>::quiet_NaN()));
}

// Decimal exponents from -4 to 15 are written in plain form, others with a signed exponent of at
// least two digits: 9999999999999998.0 stays plain and 1e16 becomes "1e+16". A whole value in
// plain form gets ".0", which reads_as_whole_number would refuse, so it remains a double on
// reading. Unlike in short_form, -0.0 keeps its sign.
TEST(ValueText, DoublesByTheirDecimalExponent) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.0"},
        {2.0, "2.0"},
        {300, "300.0"},
        {0.2, "0.2"},
        {0.5, "0.5"},
        {750.25, "750.25"},
        {1500, "1500.0"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {1e-5, "1e-05"},
        {0.00001, "1e-05"},
        {2.5e-7, "2.5e-07"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1e100, "1e+100"},
        {1.2345e-100, "1.2345e-100"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-1.0, "-1.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {-2.5e-7, "-2.5e-07"},
        {123456789.125, "123456789.125"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, value_text(c.value)) << c.text;
}

// The argument's type picks the form: WholeNumber "5" gets no ".0". As a double, the 25-digit
// value would keep only about 17 significant digits.
TEST(ValueText, WholeNumbersAsTheirDigits) {
    EXPECT_EQ("5", value_text(WholeNumber{"5"}));
    EXPECT_EQ("-3", value_text(WholeNumber{"-3"}));
    EXPECT_EQ("1234567890123456789012345", value_text(WholeNumber{"1234567890123456789012345"}));
}

// What the writer puts into a file reads back as the same double.
TEST(ValueText, ReadsBackAsTheSameDouble) {
    // The list covers the edges: the smallest denormal, the smallest normal and largest doubles,
    // both sides of the switch to exponents, a sum that needs 17 digits, and negative zero.
    const double values[] = {1.0, 0.2, 1e-5, 2.5e-7, 1e15, 1e16, 1.5e16, 5e-324,
                             1.7976931348623157e308, 0.1 + 0.2, -0.0, 123.456, 4.35e-5,
                             2.2250738585072014e-308, 1e22, 1e23, inf, -inf};
    for (double v : values) {
        const std::string text = value_text(v);
        // Infinities must leave the loop here, since the assertions below demand a readable
        // number.
        if (std::isinf(v)) {
            // The word is not a number on reading: it comes back as text.
            EXPECT_FALSE(reads_as_number(text).has_value()) << text;
            continue;
        }
        const auto back = reads_as_number(text);
        ASSERT_TRUE(back.has_value()) << text;
        expect_same_double(v, *back, text.c_str());
        const auto shown = reads_as_number(short_form(v));
        ASSERT_TRUE(shown.has_value()) << short_form(v);
        // short_form writes -0.0 as "0", which reads back as positive zero and would fail the sign
        // comparison, so zero is left out of this check only.
        if (v != 0) expect_same_double(v, *shown, text.c_str());
    }
}

}  // namespace
