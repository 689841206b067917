#include "ini/number_text.h"

namespace ini {

std::optional<double> reads_as_number(std::string_view) { return std::nullopt; }
std::optional<WholeNumber> reads_as_whole_number(std::string_view) { return std::nullopt; }
std::string short_form(double) { return {}; }
std::string value_text(double) { return {}; }
std::string value_text(const WholeNumber& v) { return v.digits; }

}  // namespace ini
